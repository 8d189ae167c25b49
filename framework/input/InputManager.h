#pragma once
// InputManager: the one registry of on-screen (and desktop) controls. Game code polls named entries
// without holding the controls: eight push buttons, two joysticks and a steering wheel. Each control
// updates its entry from pointer events and ages it once a frame in its late update; the desktop
// controls (keyboard, game controllers) publish into the same entries, so code that reads the
// registry works with a touch screen, a keyboard or a pad alike.
//
// Desktop addition: a ninth button, `Camera`, for the camera key (the touch layouts have no camera
// button of their own, but a screen button may publish it too).

#include <string>

namespace Dorvek {

class InputManager {
  public:
    struct Button {
        float pressTime = 0.0f;  // seconds of the current press; 0 when released
        bool isPointerDown = false;
        bool isPointerHold = false;  // pressed and aged by at least one frame
        bool isPointerUp = false;    // released this frame, until its end

        void OnPointerDown();
        void OnPointerUp();
        // Aging, once a frame after all other per-frame work: a second call in the same frame (two
        // controls publishing into one entry) does nothing.
        void OnLateUpdate();

      private:
        long long agedFrame_ = -1;
    };
    struct Joystick : Button {
        float verticalValue = 0.0f;  // -1..1
        float horizontalValue = 0.0f;
    };
    struct SteeringWheel : Button {
        float relativeAngle = 0.0f;  // degrees turned by the last drag step
        float totalAngle = 0.0f;     // degrees turned since the press began
    };

    // Entry names, as InputScreenButton's "type" selects them.
    enum class ButtonType {
        Jump = 0,
        Fire = 1,
        Accelerate = 2,
        Boost = 3,
        Break = 4,
        Left = 5,
        Right = 6,
        Horn = 7,
        Camera = 8
    };
    static constexpr int kButtonCount = 9;

    static SteeringWheel Steering;
    static Joystick JoystickLeft;
    static Joystick JoystickRight;
    static Button Jump, Fire, Accelerate, Boost, Break, Left, Right, Horn, Camera;

    static Button& Get(ButtonType type);
    // The type by its name ("Accelerate"; case-insensitive), or false.
    static bool TypeFromName(const std::string& name, ButtonType& type);
    static const char* NameOf(ButtonType type);
    static void ResetForTests();
};

}  // namespace Dorvek
