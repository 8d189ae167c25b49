#pragma once
// One on-screen driving control (a pedal, a steering half, the hand brake or the nitro button). Its
// value follows its press smoothly (rising at the button sensitivity, falling at the button gravity,
// per second of real time), so a tap is a gentle touch and a hold is full, and it publishes the value
// into the shared inputs of UiPlayingInput. A keyboard key presses it too. Where it sits and
// whether it shows is UiDrivingLayout's.

#include "engine/scene/Component.h"

namespace engine {
class RectTransform;
}

namespace game {

class UiPlayingControl : public engine::Component {
  public:
    enum class Type { Throttle = 0, Brake = 1, Handbrake = 2, Left = 3, Right = 4, Boost = 5 };
    // Rates per second of the driving package's buttons.
    static constexpr float ButtonSensitivity = 4.0f;
    static constexpr float ButtonGravity = 3.0f;

    Type type = Type::Throttle;
    float value = 0.0f;

    // The control's rectangle (canvas units) as the last layout placed it.
    engine::RectTransform* RectTransfrom() const;
    // Whether the keyboard key of this control is held.
    bool KeyHeld() const;
    // Advances the value by this frame's press (or its key) and publishes it.
    void UpdateValue(bool isPressed);
    // The same with an explicit frame time (tests).
    void UpdateValue(bool isPressed, float unscaledDeltaTime);

    void OnDisable() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    void Publish() const;
};

}  // namespace game
