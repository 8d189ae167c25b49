#pragma once
// A touch panel holding driving controls. The panel follows one finger (the last one that touched it);
// every frame the active control under that finger counts as pressed and every control of the panel
// updates its value. Controls that must be held together (throttle and steering) therefore sit in
// different panels: the left thumb steers, the right thumb works the pedals.

#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/ui/PointerEvents.h"

namespace game {

class UiPlayingControl;

class UiPlayingInput : public engine::Component,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler,
                       public engine::IDragHandler {
  public:
    // The values every panel publishes into and the playing screen reads (Left is negative).
    static float Throttle, Brake, Left, Right, Handbrake, Boost;
    static void ResetAll();

    std::vector<engine::Handle<UiPlayingControl>> buttons;
    bool pressed = false;
    glm::vec2 position{0.0f};  // the finger's last position, screen pixels
    engine::Handle<UiPlayingControl> selected;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    // Runs the frame's selection and updates with `dt` seconds (tests).
    void Tick(float dt);

    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;

  private:
    bool ContainsScreenPoint(const UiPlayingControl& control, glm::vec2 screen) const;
};

}  // namespace game
