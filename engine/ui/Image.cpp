/*
 * Turns an Image's settings into batch shapes, painted back to front: drop shadow, outline ring,
 * then the body. The body is a textured quad when the sprite has a valid atlas region, otherwise a
 * rounded rectangle that may be cropped or drawn radially. Emit and the preferred sizes first
 * refresh the region, because the atlas coordinates it holds belong to one atlas generation.
 * ReadFields fills the same settings from a template.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/UiBatch.h"

namespace engine {

DORVEK_COMPONENT(Image);

void Image::SetFillAmount(float f) {
    fillAmount_ = std::clamp(f, 0.0f, 1.0f);
}

// An empty path clears the region, so the image goes back to being drawn as a shape. The
// generation is read after the lookup: if the lookup itself changed it, the newer value is the one
// stored.
void Image::SetSprite(const std::string& assetPath) {
    sprite_ = assetPath;
    region_ = assetPath.empty() ? AtlasRegion{} : UiAtlas::Get().Sprite(assetPath);
    regionGeneration_ = UiAtlas::Get().Generation();
}

void Image::RefreshRegion() {
    // A sprite whose lookup gave an invalid region is not looked up again until the generation
    // changes. Passing sprite_ to its own setter is harmless, as std::string allows
    // self-assignment.
    if (regionGeneration_ != UiAtlas::Get().Generation() && !sprite_.empty()) SetSprite(sprite_);
}

float Image::PreferredWidth() {
    RefreshRegion();
    return region_.valid ? float(region_.width) : 0.0f;
}
float Image::PreferredHeight() {
    RefreshRegion();
    return region_.valid ? float(region_.height) : 0.0f;
}

void Image::Emit(UiBatch& batch, float alpha, float scale) {
    RefreshRegion();
    RectTransform* rt = GetRectTransform();
    if (!rt) return;
    const engine::Rect& r = rt->WorldRect();
    glm::vec2 min = r.Min() * scale, max = r.Max() * scale;
    // Also guarantees a non-zero height for the aspect division further down.
    if (max.x - min.x <= 0.0f || max.y - min.y <= 0.0f) return;
    // Radius, outline, blur and shadow offset are single lengths, so they follow the smaller axis
    // scale. At canvas scale 2 and world scale (1.5, 1), s is 2 and a radius of 8 becomes 16
    // pixels.
    const float s = scale * std::min(std::abs(rt->WorldScale().x), std::abs(rt->WorldScale().y));
    // Only the body colours take the control's tint; shadow and outline are faded by the group
    // alpha alone.
    auto tinted = [&](glm::vec4 c) {
        c *= tint_;
        c.a *= alpha;
        return c;
    };
    const glm::vec4 top = tinted(color_);
    const glm::vec4 bottom = tinted(gradient_ ? bottom_ : color_);
    const float radius = cornerRadius_ * s;

    if (shadowColor_.a > 0.0f) {
        const glm::vec2 off = shadowOffset_ * s;
        glm::vec4 sc = shadowColor_;
        sc.a *= alpha;
        batch.AddRoundedRect(min + off, max + off, radius, std::max(1.0f, shadowBlur_ * s), sc, sc);
    }
    // The outline is a ring just outside the shape: it shows on a clear image (a selection marker)
    // and never covers what lies inside it.
    if (outlineWidth_ > 0.0f && outlineColor_.a > 0.0f) {
        // Growing the radius by the same w as the rectangle keeps the corners concentric: radius
        // 10 with w 4 gives an outer radius of 14.
        const float w = outlineWidth_ * s;
        glm::vec4 oc = outlineColor_;
        oc.a *= alpha;
        // One pixel more inward: the fill drawn over it leaves no seam at its antialiased edge.
        batch.AddRoundedRect(min - w, max + w, radius + w, 1.0f, oc, oc, UiShapeMode::Ring, w + 1.0f);
    }
    // This test comes after the shadow and outline so that a fully clear body still shows both.
    if (top.a <= 0.0f && bottom.a <= 0.0f) return;

    // Shrinks the longer side around the centre. A 200x100 sprite in a 100x100 pixel rectangle has
    // aspect 2, so the height becomes 50 with 25 pixels free above and below.
    if (preserveAspect_ && region_.valid && region_.width > 0 && region_.height > 0) {
        const float aspect = float(region_.width) / float(region_.height);
        glm::vec2 size = max - min, c = (min + max) * 0.5f;
        if (size.x / size.y > aspect)
            size.x = size.y * aspect;
        else
            size.y = size.x / aspect;
        min = c - size * 0.5f;
        max = c + size * 0.5f;
    }

    // The v coordinates are swapped because the quad's min corner is its bottom, while the
    // region's uvMin.y belongs to the top of the sprite.
    glm::vec2 uvMin = region_.valid ? glm::vec2(region_.uvMin.x, region_.uvMax.y) : glm::vec2(0.0f);
    glm::vec2 uvMax = region_.valid ? glm::vec2(region_.uvMax.x, region_.uvMin.y) : glm::vec2(0.0f);
    const bool filled = type_ == Type::Filled && fillMethod_ != FillMethod::Radial360;
    if (type_ == Type::Filled && fillAmount_ <= 0.0f) return;
    if (region_.valid) {
        glm::vec2 qmin = min, qmax = max;
        if (filled) {
            const int axis = fillMethod_ == FillMethod::Vertical ? 1 : 0;
            // Position and uv are cut by the same fraction, so the sprite is cropped, not
            // squeezed. At 0.25 from origin 0, a 200 pixel quad keeps its first 50 pixels and the
            // first quarter of its uv span. uvLen is signed, so the swapped v axis needs no
            // special case.
            const float len = (max[axis] - min[axis]) * fillAmount_;
            const float uvLen = (uvMax[axis] - uvMin[axis]) * fillAmount_;
            if (fillOrigin_ == 0) {
                qmax[axis] = min[axis] + len;
                uvMax[axis] = uvMin[axis] + uvLen;
            } else {
                qmin[axis] = max[axis] - len;
                uvMin[axis] = uvMax[axis] - uvLen;
            }
        }
        batch.AddRect(qmin, qmax, uvMin, uvMax, top);
        return;
    }
    if (filled) {
        // Crop with the clip so the rounded ends of a bar keep their shape.
        const int axis = fillMethod_ == FillMethod::Vertical ? 1 : 0;
        const float len = (max[axis] - min[axis]) * fillAmount_;
        // The 2 pixel margin keeps the antialiased edge on the sides that are not cropped.
        glm::vec2 cmin = min - 2.0f, cmax = max + 2.0f;
        if (fillOrigin_ == 0)
            cmax[axis] = min[axis] + len;
        else
            cmin[axis] = max[axis] - len;
        const glm::vec4 old = batch.Clip();
        // Taking the larger minimum and smaller maximum keeps the crop within the clip already
        // set, which is put back after the draw for the elements that follow.
        batch.SetClip(glm::vec4(std::max(old.x, cmin.x), std::max(old.y, cmin.y), std::min(old.z, cmax.x),
                                std::min(old.w, cmax.y)));
        batch.AddRoundedRect(min, max, radius, 1.0f, top, bottom);
        batch.SetClip(old);
        return;
    }
    if (type_ == Type::Filled) {
        // The sign carries the origin: an amount of 0.25 is passed as -0.25 when fillOrigin_ is 1.
        batch.AddRoundedRect(min, max, radius, 1.0f, top, bottom, UiShapeMode::RadialFill,
                             fillOrigin_ == 1 ? -fillAmount_ : fillAmount_);
        return;
    }
    batch.AddRoundedRect(min, max, radius, 1.0f, top, bottom);
}

void Image::ReadFields(const Json& f, TemplateLinker& linker) {
    // The base fields come first because the gradient below falls back to color_.
    Graphic::ReadFields(f, linker);
    if (f.contains("sprite") && f["sprite"].is_string()) SetSprite(f["sprite"].get<std::string>());
    if (f.value("imageType", std::string()) == "Filled") type_ = Type::Filled;
    const std::string method = f.value("fillMethod", std::string());
    if (method == "Vertical") fillMethod_ = FillMethod::Vertical;
    if (method == "Radial360") fillMethod_ = FillMethod::Radial360;
    fillOrigin_ = f.value("fillOrigin", fillOrigin_);
    SetFillAmount(f.value("fillAmount", fillAmount_));
    cornerRadius_ = f.value("radius", cornerRadius_);
    preserveAspect_ = f.value("preserveAspect", preserveAspect_);
    if (f.contains("gradient")) SetGradientBottom(UiColor(f["gradient"], color_));
    if (f.contains("outline") && f["outline"].is_object())
        SetOutline(f["outline"].value("width", 2.0f),
                   UiColor(f["outline"].value("color", Json()), outlineColor_));
    if (f.contains("shadow") && f["shadow"].is_object()) {
        const Json& s = f["shadow"];
        SetShadow(JsonVec2(s.value("offset", Json()), glm::vec2(0.0f, -6.0f)), s.value("blur", 12.0f),
                  UiColor(s.value("color", Json()), glm::vec4(0, 0, 0, 0.35f)));
    }
}

}  // namespace engine
