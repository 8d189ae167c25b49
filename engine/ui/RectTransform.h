#pragma once
// engine::RectTransform: the layout rectangle of a UI node inside its parent's rectangle.
// Units are canvas units (the canvas's reference resolution scaled to the screen, origin bottom left,
// y up). The rectangle follows the usual anchor model:
//   anchor box = the parent rectangle's area between anchorMin and anchorMax (0..1 per axis)
//   size       = anchor box size + sizeDelta
//   pivot      = at anchor box origin + anchor box size * pivot + anchoredPosition
// The node's Transform local scale scales the rectangle (and its children) around the pivot.
// Rectangles are computed by the canvas layout pass once a frame (and on demand by hit tests),
// so the computed values are those of the last pass.

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace engine {

class Canvas;

struct Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    glm::vec2 Min() const { return {x, y}; }
    glm::vec2 Max() const { return {x + width, y + height}; }
    glm::vec2 Size() const { return {width, height}; }
    glm::vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
  public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    const glm::vec2& AnchorMin() const { return anchorMin_; }
    const glm::vec2& AnchorMax() const { return anchorMax_; }
    const glm::vec2& Pivot() const { return pivot_; }
    const glm::vec2& AnchoredPosition() const { return anchoredPosition_; }
    const glm::vec2& SizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(glm::vec2 v) { anchorMin_ = v; }
    void SetAnchorMax(glm::vec2 v) { anchorMax_ = v; }
    void SetAnchors(glm::vec2 min, glm::vec2 max) { anchorMin_ = min, anchorMax_ = max; }
    void SetPivot(glm::vec2 v) { pivot_ = v; }
    void SetAnchoredPosition(glm::vec2 v) { anchoredPosition_ = v; }
    void SetSizeDelta(glm::vec2 v) { sizeDelta_ = v; }
    // Makes the rectangle `size` long on `axis` while keeping its anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The rectangle in its own space, relative to the pivot (x = -pivot.x * width), from the parent's
    // current rectangle (computed now, not cached).
    Rect LocalRect() const;
    glm::vec2 Size() const { return {LocalRect().width, LocalRect().height}; }
    // The rectangle in canvas units as placed by the last layout pass (scales applied).
    const Rect& WorldRect() const { return worldRect_; }
    // Canvas units per local unit along the parent chain (the product of local scales).
    const glm::vec2& WorldScale() const { return worldScale_; }
    // The position of the pivot in canvas units after the last layout pass.
    glm::vec2 WorldPivot() const { return worldPivot_; }
    // Local point (relative to the pivot, unscaled) to canvas units, and back.
    glm::vec2 LocalToCanvas(glm::vec2 local) const { return worldPivot_ + local * worldScale_; }
    glm::vec2 CanvasToLocal(glm::vec2 canvasPoint) const;

    // The nearest RectTransform among the ancestors; nullptr at a canvas root.
    RectTransform* ParentRect() const;
    // The canvas this rectangle belongs to (the nearest one up the chain).
    Canvas* GetCanvas() const;

    // Raised by the layout pass when the computed size changed (not for moves).
    Event<>& OnSizeChanged() { return onSizeChanged_; }

    // Template fields: "anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta" ([x, y]);
    // "anchor" as a preset name ("stretch", "center", "top", "bottom", "left", "right", "top-left",
    // "top-right", "bottom-left", "bottom-right", "top-stretch", "bottom-stretch", "left-stretch",
    // "right-stretch", "middle-stretch", "center-stretch") sets both anchors (and the pivot for edges).
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

    // Layout pass (Canvas): places this rectangle from its parent's placement.
    void Place(const Rect& parentLocalRect, glm::vec2 parentWorldPivot, glm::vec2 parentWorldScale);

  private:
    glm::vec2 anchorMin_{0.5f};
    glm::vec2 anchorMax_{0.5f};
    glm::vec2 pivot_{0.5f};
    glm::vec2 anchoredPosition_{0.0f};
    glm::vec2 sizeDelta_{100.0f};
    Rect worldRect_{};
    Rect localRect_{};
    glm::vec2 worldScale_{1.0f};
    glm::vec2 worldPivot_{0.0f};
    bool placed_ = false;
    Event<> onSizeChanged_;
};

}  // namespace engine
