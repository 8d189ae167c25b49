/*
 * Turns a label's text into textured quads in world space and keeps the list of enabled labels.
 * OnEnable and OnDisable maintain one static list that All returns. BuildQuads measures the whole
 * line, then places glyph by glyph in pixels, scales to local units and applies the node's matrix.
 */
#include "engine/render/TextMesh.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Font.h"
#include "engine/ui/TextGenerator.h"

namespace engine {

DORVEK_COMPONENT(TextMesh);

namespace {
std::vector<TextMesh*>& Registry() {
    static std::vector<TextMesh*> all;
    return all;
}
}  // namespace

const std::vector<TextMesh*>& TextMesh::All() {
    return Registry();
}
void TextMesh::OnEnable() {
    Registry().push_back(this);
}
void TextMesh::OnDisable() {
    // Later entries shift down, so a loop over All must not disable labels as it goes.
    std::erase(Registry(), this);
}

// Appends without clearing `out`, so several labels can share one list.
void TextMesh::BuildQuads(std::vector<Quad>& out) const {
    Font* f = font ? font : Font::Default();
    if (!f || text.empty()) return;
    // Kept between calls: drawing a label every frame must not allocate.
    thread_local std::u32string cps;
    cps.clear();
    DecodeUtf8(text, cps);
    // Local units per pixel: 0.25 / 48 makes a 48-pixel glyph 0.25 wide. pixelSize must not be 0.
    const float unit = characterSize / float(pixelSize);
    float width = 0.0f;
    for (char32_t c : cps) width += f->GetGlyph(c, pixelSize).advance;
    // With advances totalling 120 pixels, Left starts at 0, Center at -60 and Right at -120.
    float x = alignment == Alignment::Left ? 0.0f : alignment == Alignment::Center ? -width * 0.5f : -width;
    const float baseline = -f->Metrics(pixelSize).ascender * 0.5f;
    const glm::mat4 m = GetTransform().LocalToWorld();
    for (char32_t c : cps) {
        const Font::Glyph& g = f->GetGlyph(c, pixelSize);
        // A glyph without an image makes no quad but still advances x, which keeps the gaps.
        if (g.region.valid) {
            const float x0 = (x + float(g.bearingX)) * unit, x1 = x0 + float(g.width) * unit;
            const float y1 = (baseline + float(g.bearingY)) * unit, y0 = y1 - float(g.height) * unit;
            // Text reads left to right when seen from the front, which looks down the node's +Z.
            Quad q;
            const glm::vec3 local[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
            for (int i = 0; i < 4; ++i) q.corners[i] = glm::vec3(m * glm::vec4(local[i], 1.0f));
            // V is swapped so that uvMin belongs to the bottom left corner and uvMax to the top
            // right.
            q.uvMin = glm::vec2(g.region.uvMin.x, g.region.uvMax.y);
            q.uvMax = glm::vec2(g.region.uvMax.x, g.region.uvMin.y);
            out.push_back(q);
        }
        x += g.advance;
    }
}

void TextMesh::ReadFields(const Json& f, TemplateLinker&) {
    text = f.value("text", text);
    characterSize = f.value("characterSize", characterSize);
    // The lower bound also keeps the division in BuildQuads finite when a template gives 0.
    pixelSize = std::clamp(f.value("pixelSize", pixelSize), 8, 256);
    // A missing or unknown value leaves the alignment as it was.
    const std::string a = f.value("alignment", std::string());
    if (a == "Left") alignment = Alignment::Left;
    if (a == "Right") alignment = Alignment::Right;
    if (a == "Center") alignment = Alignment::Center;
    if (f.contains("color")) color = JsonColor(f["color"]);
    if (f.contains("font") && f["font"].is_string()) font = Font::Get(f["font"].get<std::string>());
}

}  // namespace engine
