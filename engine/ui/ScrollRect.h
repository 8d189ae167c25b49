#pragma once
// engine::ScrollRect: a scroll view. Dragging (or the mouse wheel) moves its content rectangle inside
// the viewport, clamped so the content never leaves it, with inertia after a release. Put a RectMask on
// the viewport to clip the content.

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class RectTransform;

class ScrollRect : public Component, public IDragHandler, public IScrollHandler {
  public:
    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept per second
    float scrollSensitivity = 40.0f;

    RectTransform* Content() const;
    void SetContent(RectTransform* content);
    RectTransform* Viewport() const;  // itself when unset
    void SetViewport(RectTransform* viewport);
    // 0..1 per axis: (0, 0) bottom-left of the content visible, (0, 1) the top.
    glm::vec2 NormalizedPosition() const;
    void SetNormalizedPosition(glm::vec2 p);
    glm::vec2 Velocity() const { return velocity_; }
    Event<glm::vec2>& OnValueChanged() { return onValueChanged_; }

    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(float delta) override;
    void OnLateUpdate() override;
    // "content", "viewport" (paths), "horizontal", "vertical", "inertia", "decelerationRate",
    // "scrollSensitivity".
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  private:
    void MoveBy(glm::vec2 deltaUnits);
    glm::vec2 Clamp(glm::vec2 position) const;
    Handle<RectTransform> content_;
    Handle<RectTransform> viewport_;
    glm::vec2 velocity_{0.0f};
    bool dragging_ = false;
    Event<glm::vec2> onValueChanged_;
};

}  // namespace engine
