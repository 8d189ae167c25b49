#pragma once
// State_Playing: the screen over the playground while driving. Every frame it feeds the on-screen
// controls (UiPlayingInput: buttons, wheel or tilt, arranged by UiDrivingLayout) into the local car
// and shows its speed; its buttons pause, change the
// camera and put the car back on the road. The back key (and the pause button) asks the session's
// logic, which opens the pause screen.

#include "engine/scene/Handle.h"
#include "framework/GameState.h"

namespace engine {
class Button;
class CarController;
class Text;
}  // namespace engine

namespace game {

class State_Playing : public Dorvek::GameState {
  public:
    engine::Handle<engine::Button> pauseButton, resetButton, cameraButton;
    engine::Handle<engine::Text> speedLabel;

    // The reset button's rule: back to the last recorded place after scoring (except in the ball
    // missions), else to the mission's start when the car is away from it.
    static void ResetCar(engine::CarController& car);
    // The speed text for `kmh`: rounded to the nearest whole number, halves to even.
    static std::string SpeedText(float kmh);
    // Writes the shared control values into `car` (the boost pedal also opens the throttle).
    static void FeedInputs(engine::CarController& car);

    void OnStart() override;
    void OnUpdate() override;
    void Back() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
