#pragma once
// The touch layer of the driving controls: the controls below it are its touch targets, and every
// finger that lands on one of them is followed frame by frame until it lifts. A control counts as
// pressed while any followed finger is on it, so two thumbs work two controls at once and a thumb
// sliding from one control onto the next (left to right, brake to throttle) moves the press with
// it, wherever the player has put the controls.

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
    // The values every control publishes into and the playing screen reads (Left is negative;
    // Steer, -1..1, comes from the steering wheel or the tilt).
    static float Throttle, Brake, Left, Right, Handbrake, Boost, Steer;
    static void ResetAll();
    static constexpr std::size_t kMaxFingers = 10;

    std::vector<engine::Handle<UiPlayingControl>> buttons;
    std::vector<int> fingers;  // pointer ids pressed on the controls and not yet lifted

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    // Runs the frame's presses and updates with `dt` seconds (tests).
    void Tick(float dt);

    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;

  private:
    bool ContainsScreenPoint(const UiPlayingControl& control, glm::vec2 screen) const;
    // Screen pixels of the followed fingers this frame (fingers that are gone are dropped).
    std::vector<glm::vec2> points_;
};

}  // namespace game
