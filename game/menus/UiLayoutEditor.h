#pragma once
// UiLayoutEditor: the layout editor's hands. It sits on the node of the driving controls (beside a
// UiDrivingLayout in preview) and takes their presses: the control under a finger follows the finger
// (keeping where it was grabbed), outlined while held, and is kept where it is let go (moved
// aside to the nearest free place when it would cover another control or a fixed screen part).

#include <glm/glm.hpp>
#include <string>

#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"

namespace game {

class UiDrivingLayout;

class UiLayoutEditor : public engine::Component,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler,
                       public engine::IDragHandler {
  public:
    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;

  private:
    UiDrivingLayout* Layout() const;
    void Highlight(bool on);

    std::string grabbed_;
    int pointer_ = 0;
    glm::vec2 grabOffset_{0.0f};
};

}  // namespace game
