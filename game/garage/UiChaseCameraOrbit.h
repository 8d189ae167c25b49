#pragma once
// UiChaseCameraOrbit: the touch surface over the playground view. While a finger drags on it the
// chase camera swings around the car (engine::ChaseCamera reads Active and Delta every frame).

#include "engine/ui/PointerEvents.h"
#include "framework/Base.h"

namespace game {

class UiChaseCameraOrbit : public Dorvek::Base,
                           public engine::IPointerDownHandler,
                           public engine::IPointerUpHandler,
                           public engine::IDragHandler {
  public:
    static bool Active();
    static glm::vec2 Delta();  // inches, halved

    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;
    void OnDisable() override;
};

}  // namespace game
