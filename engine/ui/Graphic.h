#pragma once
// engine::Graphic: the base of drawable UI elements (Image, Text). It has a colour, takes part in hit
// tests when raycastTarget is set, and writes its quads into the canvas's batch when drawn.

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class UiBatch;

class Graphic : public Component {
  public:
    const glm::vec4& Color() const { return color_; }
    void SetColor(const glm::vec4& c) { color_ = c; }
    // A multiplier set by the control that owns this graphic (button press tints).
    const glm::vec4& Tint() const { return tint_; }
    void SetTint(const glm::vec4& t) { tint_ = t; }
    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool r) { raycastTarget_ = r; }
    RectTransform* GetRectTransform() const;
    // Whether a screen point hits this element (its rectangle; subclasses may refine).
    virtual bool HitTest(glm::vec2 canvasPoint) const;
    // Emits this element's quads; `alpha` is the product of the enclosing opacity groups, `clip` the
    // clipping rectangle in canvas units (width < 0: none), `scale` canvas-to-pixel scale.
    virtual void Emit(UiBatch& batch, float alpha, float scale) = 0;
    // Preferred size in canvas units (0: none), used by layout groups and size fitting.
    virtual float PreferredWidth() { return 0.0f; }
    virtual float PreferredHeight() { return 0.0f; }

    // "color": [r, g, b, a] (0..1) or "#rrggbb[aa]"; "raycastTarget": bool.
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  protected:
    glm::vec4 color_{1.0f};
    bool raycastTarget_ = true;
    glm::vec4 tint_{1.0f};
};

// Reads [r,g,b,a], [r,g,b] or "#rrggbb" / "#rrggbbaa" colours.
glm::vec4 UiColor(const Json& j, glm::vec4 fallback);

}  // namespace engine
