#pragma once
// engine::Image: a flat or textured UI rectangle. Without a sprite it is drawn as a shape: rounded
// corners, an optional vertical gradient, an outline and a soft drop shadow, evaluated per pixel so
// panels and buttons stay crisp at every resolution. With a sprite (an image packed into the UI
// atlas) it is drawn textured and tinted. Filled images show only `fillAmount` (0..1) of themselves:
// horizontally, vertically or radially (clockwise from the top).

#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/UiAtlas.h"

namespace engine {

class Image : public Graphic {
  public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    float FillAmount() const { return fillAmount_; }
    void SetFillAmount(float f);
    Type GetType() const { return type_; }
    void SetType(Type t) { type_ = t; }
    FillMethod GetFillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; }
    // 0: fill from the left / bottom; 1: from the right / top.
    int FillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int o) { fillOrigin_ = o; }
    float CornerRadius() const { return cornerRadius_; }
    void SetCornerRadius(float r) { cornerRadius_ = r; }
    // Bottom colour of a vertical gradient (the top is Color()); unset: flat.
    void SetGradientBottom(const glm::vec4& c) { bottom_ = c, gradient_ = true; }
    void SetOutline(float width, const glm::vec4& color) { outlineWidth_ = width, outlineColor_ = color; }
    void SetShadow(glm::vec2 offset, float blur, const glm::vec4& color) {
        shadowOffset_ = offset, shadowBlur_ = blur, shadowColor_ = color;
    }
    const std::string& Sprite() const { return sprite_; }
    void SetSprite(const std::string& assetPath);
    bool PreserveAspect() const { return preserveAspect_; }

    void Emit(UiBatch& batch, float alpha, float scale) override;
    float PreferredWidth() override;
    float PreferredHeight() override;
    // Graphic fields plus "sprite", "imageType" ("Simple"/"Filled"), "fillMethod", "fillOrigin",
    // "fillAmount", "radius", "gradient" (bottom colour), "outline": {"width", "color"}, "shadow": {"offset",
    // "blur", "color"}, "preserveAspect".
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  private:
    // Looks the sprite up again when the atlas was emptied since.
    void RefreshRegion();
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    int fillOrigin_ = 0;
    float fillAmount_ = 1.0f;
    float cornerRadius_ = 0.0f;
    bool gradient_ = false;
    glm::vec4 bottom_{1.0f};
    float outlineWidth_ = 0.0f;
    glm::vec4 outlineColor_{0.0f, 0.0f, 0.0f, 1.0f};
    glm::vec2 shadowOffset_{0.0f};
    float shadowBlur_ = 0.0f;
    glm::vec4 shadowColor_{0.0f, 0.0f, 0.0f, 0.0f};
    std::string sprite_;
    AtlasRegion region_;
    std::uint32_t regionGeneration_ = 0;  // the atlas generation region_ belongs to
    bool preserveAspect_ = false;
};

}  // namespace engine
