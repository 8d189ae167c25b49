/*
 * Draws a string as glyph quads and measures it for layout. Setters and ReadFields mark the layout
 * dirty; Layout then regenerates the quads when an input differs from the last run, and Emit
 * transforms them from generator pixels to the screen. Measuring uses a second generator, so
 * asking for a preferred size leaves the cached quads alone. Colour, tint and shadow are applied
 * in Emit and need no new layout.
 */
#include "engine/ui/Text.h"

#include "engine/ui/UiAtlas.h"

#include <algorithm>
#include <map>

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiBatch.h"

namespace engine {

DORVEK_COMPONENT(Text);

Text::Text() : font_(Font::Default()) {
    // Text does not catch pointer hits by default, so a label does not block the control beneath
    // it.
    raycastTarget_ = false;
}

void Text::SetText(const std::string& text) {
    // Setting the same string again keeps the cached layout, which makes calling this once a frame
    // cheap.
    if (text == text_) return;
    text_ = text;
    dirty_ = true;
}

TextAnchor Text::ParseAnchor(const std::string& name, TextAnchor fallback) {
    static const std::map<std::string, TextAnchor> names = {
        {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
        {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
        {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
        {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
        {"LowerRight", TextAnchor::LowerRight}};
    auto it = names.find(name);
    return it == names.end() ? fallback : it->second;
}

// Returns the canvas scale factor, so canvas units times this value are pixels; 1 without a
// canvas.
float Text::PixelsPerUnit() const {
    Canvas* c = GetNode().GetComponentInParent<Canvas>();
    return c ? c->ScaleFactor() : 1.0f;
}

TextGenerationSettings Text::GetGenerationSettings(glm::vec2 extents) const {
    TextGenerationSettings s;
    s.font = font_;
    s.fontSize = fontSize_;
    s.scaleFactor = PixelsPerUnit();
    s.generationExtents = extents;
    s.textAnchor = alignment_;
    s.horizontalOverflow = horizontalOverflow_;
    s.verticalOverflow = verticalOverflow_;
    s.lineSpacing = lineSpacing_;
    return s;
}

float Text::PreferredWidth() {
    // Width is measured without wrapping, so the extents do not matter. The generator answers in
    // pixels, and dividing by the scale returns canvas units.
    auto s = GetGenerationSettings(glm::vec2(0.0f));
    return measure_.GetPreferredWidth(text_, s) / s.scaleFactor;
}

float Text::PreferredHeight() {
    RectTransform* rt = GetRectTransform();
    // Height depends on where lines wrap, so the current width is passed in; the height extent is
    // not used for measuring.
    auto s = GetGenerationSettings(glm::vec2(rt ? rt->LocalRect().width : 0.0f, 0.0f));
    return measure_.GetPreferredHeight(text_, s) / s.scaleFactor;
}

void Text::Layout(glm::vec2 extents, float scale) {
    // A new canvas scale asks the font for glyphs of the new pixel size; a recycled atlas for new regions.
    if (!dirty_ && extents == laidExtents_ && scale == laidScale_ &&
        laidAtlasGeneration_ == UiAtlas::Get().Generation())
        return;
    TextGenerationSettings s = GetGenerationSettings(extents);
    // The caller's scale replaces the canvas one, so the quads match the scale that Emit divides
    // by.
    s.scaleFactor = scale;
    generator_.Populate(text_, s);
    laidExtents_ = extents;
    laidScale_ = scale;
    laidAtlasGeneration_ = UiAtlas::Get().Generation();
    dirty_ = false;
}

int Text::MissingGlyphs() {
    RectTransform* rt = GetRectTransform();
    // Reuses the quads of the last Emit if size and scale still match, and lays the text out
    // otherwise.
    Layout(rt ? rt->LocalRect().Size() : glm::vec2(0.0f), PixelsPerUnit());
    return generator_.MissingGlyphs();
}

int Text::LineCount() {
    RectTransform* rt = GetRectTransform();
    Layout(rt ? rt->LocalRect().Size() : glm::vec2(0.0f), PixelsPerUnit());
    return generator_.LineCount();
}

void Text::Emit(UiBatch& batch, float alpha, float scale) {
    RectTransform* rt = GetRectTransform();
    // Reset before the early returns, so that text which draws nothing reports empty bounds.
    ink_ = engine::Rect{};
    if (!rt || text_.empty() || !font_) return;
    const engine::Rect local = rt->LocalRect();
    Layout(local.Size(), scale);
    glm::vec4 color = color_ * tint_;
    color.a *= alpha;
    // Fully transparent text also skips its shadow.
    if (color.a <= 0.0f) return;
    const glm::vec2 ws = rt->WorldScale();
    // The rectangle's bottom left corner in canvas units, which is the origin of the generator's
    // quads.
    const glm::vec2 origin = rt->WorldPivot() + glm::vec2(local.x, local.y) * ws;
    // Starts inverted, so that without any quads max stays below min and the check at the end
    // leaves the bounds empty.
    glm::vec2 inkMin(1e9f), inkMax(-1e9f);
    auto emit = [&](glm::vec2 offsetUnits, const glm::vec4& c) {
        for (const GlyphQuad& q : generator_.Quads()) {
            // Pixels become units, take the node's scale and origin, then become pixels again.
            // With scale 2, node scale 1.5 and origin 100, a quad edge at 20 gives 10, 15, 115 and
            // finally 230.
            const glm::vec2 a = (origin + (q.min / scale) * ws + offsetUnits) * scale;
            const glm::vec2 b = (origin + (q.max / scale) * ws + offsetUnits) * scale;
            batch.AddRect(a, b, q.uvMin, q.uvMax, c);
            inkMin = glm::min(inkMin, a / scale);
            inkMax = glm::max(inkMax, b / scale);
        }
    };
    // Added before the text so that the glyphs lie over their shadow. The offset grows with the
    // node's scale, and the shadow counts towards the ink bounds.
    if (shadowColor_.a > 0.0f) {
        glm::vec4 sc = shadowColor_;
        sc.a *= alpha;
        emit(shadowOffset_ * ws, sc);
    }
    emit(glm::vec2(0.0f), color);
    if (inkMax.x >= inkMin.x)
        ink_ = engine::Rect{inkMin.x, inkMin.y, inkMax.x - inkMin.x, inkMax.y - inkMin.y};
}

void Text::ReadFields(const Json& f, TemplateLinker& linker) {
    Graphic::ReadFields(f, linker);
    // Applied after the base class has read its fields, so text takes pointer hits just when the
    // template asks for it.
    if (!f.contains("raycastTarget")) raycastTarget_ = false;
    if (f.contains("text") && f["text"].is_string()) text_ = f["text"].get<std::string>();
    if (f.contains("font") && f["font"].is_string())
        if (Font* font = Font::Get(f["font"].get<std::string>())) font_ = font;
    fontSize_ = f.value("fontSize", fontSize_);
    if (f.contains("alignment") && f["alignment"].is_string())
        alignment_ = ParseAnchor(f["alignment"].get<std::string>(), alignment_);
    const std::string h = f.value("horizontalOverflow", std::string());
    // Any other name, or none, keeps the current mode.
    if (h == "Wrap") horizontalOverflow_ = HorizontalWrapMode::Wrap;
    if (h == "Overflow") horizontalOverflow_ = HorizontalWrapMode::Overflow;
    const std::string v = f.value("verticalOverflow", std::string());
    if (v == "Truncate") verticalOverflow_ = VerticalWrapMode::Truncate;
    if (v == "Overflow") verticalOverflow_ = VerticalWrapMode::Overflow;
    lineSpacing_ = f.value("lineSpacing", lineSpacing_);
    if (f.contains("shadow") && f["shadow"].is_object()) {
        const Json& s = f["shadow"];
        // An empty "shadow" object is enough for a shadow: 2 units down, in half-transparent
        // black.
        SetShadow(JsonVec2(s.value("offset", Json()), glm::vec2(0.0f, -2.0f)),
                  UiColor(s.value("color", Json()), glm::vec4(0, 0, 0, 0.5f)));
    }
    dirty_ = true;
}

}  // namespace engine
