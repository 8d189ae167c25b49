#pragma once
// Input state of the current frame: keys, mouse, touches and text typed. The platform feeds it at the
// start of each frame (engine/render for the desktop window); tests inject events the same way, so
// code under test sees exactly what a player's input would produce.

#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class Key {
    Unknown,
    Escape,
    Back,
    Return,
    Backspace,
    Delete,
    Tab,
    Space,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    W,
    A,
    S,
    D,
    Q,
    E,
    R,
    F,
    C,
    H,
    N,
    LeftShift,
    RightShift,
    LeftCtrl,
    RightCtrl,
    F1,
    F2,
    F3,
    F12,
    Count
};

// Game controllers, merged: the strongest axis and every pressed button of all connected pads.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };
enum class GamepadButton {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};  // pixels, origin at the bottom left, as UI coordinates use
    glm::vec2 deltaPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

class Input {
  public:
    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);  // went down this frame
    static bool GetKeyUp(Key key);    // went up this frame
    // The platform's back action: Escape on desktop, the back button on Android.
    static bool BackPressed() { return GetKeyDown(Key::Escape) || GetKeyDown(Key::Back); }

    static glm::vec2 MousePosition();        // pixels, origin bottom left
    static bool GetMouseButton(int button);  // 0 left, 1 right, 2 middle
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static float MouseScrollDelta();

    static const std::vector<Touch>& Touches();
    // Sticks -1..1 with up and right positive; triggers 0..1.
    static float GetGamepadAxis(GamepadAxis axis);
    static bool GetGamepadButton(GamepadButton button);
    static bool GetGamepadButtonDown(GamepadButton button);  // went down this frame
    static bool GamepadConnected();
    // Text typed this frame (UTF-8), for focused input fields.
    static const std::string& TextTyped();
    static glm::vec2 ScreenSize();
    // The accelerometer in the axes of the screen as shown (x right, y up, z towards the player),
    // m/s²; a device at rest reads 9.81 pointing away from the ground. nullopt without one.
    static std::optional<glm::vec3> Acceleration();

    // Feeding (platform and tests).
    static void BeginFrame();
    static void SetKey(Key key, bool down);
    static void SetMousePosition(glm::vec2 position);
    static void SetMouseButton(int button, bool down);
    static void AddScroll(float delta);
    static void SetTouch(const Touch& touch);
    static void SetGamepadAxis(GamepadAxis axis, float value);
    static void SetGamepadButton(GamepadButton button, bool down);
    static void SetGamepadConnected(bool connected);
    static void AddText(const std::string& utf8);
    static void SetScreenSize(glm::vec2 pixels);
    static void SetAcceleration(std::optional<glm::vec3> screenAxes);
    // Synthetic input (scripted sessions, tools): `apply` runs at the start of the next frame, right
    // after the frame's input is reset and before the platform's events, so what it feeds reads
    // exactly like a player's input of that frame.
    static void Queue(std::function<void()> apply);
    static void Reset();
};

}  // namespace engine
