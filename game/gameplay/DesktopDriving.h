#pragma once
// Adds the controls registry (Dorvek::InputManager: the keyboard and game controllers through
// DesktopControls, or screen joysticks and buttons) to what the playing screen's touch pedals feed the
// local car: the stronger input wins on each pedal, steering adds up (clamped). The camera entry
// changes the camera and the horn entry plays the horn, once per press.

namespace engine {
class CarController;
}

namespace game {

class DesktopDriving {
  public:
    static void Apply(engine::CarController& car);
    static constexpr const char* HornClip = "Sounds/Horn_1";
};

}  // namespace game
