/*
 * Keeps the whole input snapshot in the single State object s_, which the getters read and the
 * feeding functions write. Levels such as a held key last until they are fed again. Edges such as
 * down and up are set when a setter sees the level change, and last until the next BeginFrame.
 * BeginFrame therefore has to run before the frame's events are fed, or it would wipe their edges.
 * There is no locking, so feeding and reading belong on one thread.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>

namespace engine {
namespace {
constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
struct State {
    std::array<bool, kKeys> keys{};
    std::array<bool, kKeys> down{};
    std::array<bool, kKeys> up{};
    glm::vec2 mouse{0.0f};
    std::array<bool, 3> buttons{};
    std::array<bool, 3> buttonsDown{};
    std::array<bool, 3> buttonsUp{};
    float scroll = 0.0f;
    std::vector<Touch> touches;
    std::string text;
    glm::vec2 screen{1280.0f, 720.0f};
    std::vector<std::function<void()>> queued;
    std::array<float, static_cast<std::size_t>(GamepadAxis::Count)> padAxes{};
    std::array<bool, static_cast<std::size_t>(GamepadButton::Count)> padButtons{};
    std::array<bool, static_cast<std::size_t>(GamepadButton::Count)> padButtonsDown{};
    bool padConnected = false;
    std::optional<glm::vec3> acceleration;
};
State s_;
// Limits the index to the last slot, so a value outside the enum cannot reach past the arrays.
std::size_t K(Key k) {
    return std::min(static_cast<std::size_t>(k), kKeys - 1);
}
}  // namespace

bool Input::GetKey(Key key) {
    return s_.keys[K(key)];
}
bool Input::GetKeyDown(Key key) {
    return s_.down[K(key)];
}
bool Input::GetKeyUp(Key key) {
    return s_.up[K(key)];
}
glm::vec2 Input::MousePosition() {
    return s_.mouse;
}
bool Input::GetMouseButton(int b) {
    return b >= 0 && b < 3 && s_.buttons[static_cast<std::size_t>(b)];
}
bool Input::GetMouseButtonDown(int b) {
    return b >= 0 && b < 3 && s_.buttonsDown[static_cast<std::size_t>(b)];
}
bool Input::GetMouseButtonUp(int b) {
    return b >= 0 && b < 3 && s_.buttonsUp[static_cast<std::size_t>(b)];
}
float Input::MouseScrollDelta() {
    return s_.scroll;
}
const std::vector<Touch>& Input::Touches() {
    return s_.touches;
}
float Input::GetGamepadAxis(GamepadAxis axis) {
    auto i = static_cast<std::size_t>(axis);
    return i < s_.padAxes.size() ? s_.padAxes[i] : 0.0f;
}
bool Input::GetGamepadButton(GamepadButton button) {
    auto i = static_cast<std::size_t>(button);
    return i < s_.padButtons.size() && s_.padButtons[i];
}
bool Input::GetGamepadButtonDown(GamepadButton button) {
    auto i = static_cast<std::size_t>(button);
    return i < s_.padButtonsDown.size() && s_.padButtonsDown[i];
}
bool Input::GamepadConnected() {
    return s_.padConnected;
}
void Input::SetGamepadAxis(GamepadAxis axis, float value) {
    auto i = static_cast<std::size_t>(axis);
    if (i < s_.padAxes.size()) s_.padAxes[i] = std::clamp(value, -1.0f, 1.0f);
}
// The down edge needs a change from released to pressed. GameControllers::Poll repeats a held
// button every frame, and those repeats set no edge.
void Input::SetGamepadButton(GamepadButton button, bool down) {
    auto i = static_cast<std::size_t>(button);
    if (i >= s_.padButtons.size()) return;
    if (down && !s_.padButtons[i]) s_.padButtonsDown[i] = true;
    s_.padButtons[i] = down;
}
// Zeroing on disconnect keeps a stick or pad button that was held when the pad vanished from
// reading as held for good.
void Input::SetGamepadConnected(bool connected) {
    s_.padConnected = connected;
    if (!connected) {
        s_.padAxes.fill(0.0f);
        s_.padButtons.fill(false);
    }
}
const std::string& Input::TextTyped() {
    return s_.text;
}
glm::vec2 Input::ScreenSize() {
    return s_.screen;
}

// Old edges are cleared before the queued input runs, so the edges which that input sets survive
// for this frame.
void Input::BeginFrame() {
    s_.down.fill(false);
    s_.up.fill(false);
    s_.buttonsDown.fill(false);
    s_.buttonsUp.fill(false);
    s_.padButtonsDown.fill(false);
    s_.scroll = 0.0f;
    s_.text.clear();
    // Ended touches are reported for one frame; moving ones read as stationary until moved again.
    std::erase_if(s_.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : s_.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = glm::vec2(0.0f);
    }
    // Queued input may queue more (a press queues its release): that waits for the next frame.
    std::vector<std::function<void()>> due;
    // The swap empties s_.queued first, so a callback that calls Queue appends to another vector
    // than the one being iterated.
    due.swap(s_.queued);
    for (auto& apply : due) apply();
}

// A press and a release fed in the same frame set both edges, so a quick tap is noticed although
// the key already reads as up. Repeated presses of a held key add no second down edge.
void Input::SetKey(Key key, bool down) {
    std::size_t k = K(key);
    if (down && !s_.keys[k]) s_.down[k] = true;
    if (!down && s_.keys[k]) s_.up[k] = true;
    s_.keys[k] = down;
}
void Input::SetMousePosition(glm::vec2 p) {
    s_.mouse = p;
}
void Input::SetMouseButton(int b, bool down) {
    if (b < 0 || b >= 3) return;
    auto i = static_cast<std::size_t>(b);
    if (down && !s_.buttons[i]) s_.buttonsDown[i] = true;
    if (!down && s_.buttons[i]) s_.buttonsUp[i] = true;
    s_.buttons[i] = down;
}
void Input::AddScroll(float d) {
    s_.scroll += d;
}
// Several moves of one finger within a frame add up: x going 10, 14, 17 gives a delta of 4 + 3 =
// 7. A finger not yet listed is stored as passed, its delta included.
void Input::SetTouch(const Touch& touch) {
    for (auto& t : s_.touches) {
        if (t.fingerId == touch.fingerId) {
            t.deltaPosition += touch.position - t.position;
            t.position = touch.position;
            t.phase = touch.phase;
            return;
        }
    }
    s_.touches.push_back(touch);
}
void Input::AddText(const std::string& utf8) {
    s_.text += utf8;
}
void Input::SetScreenSize(glm::vec2 pixels) {
    s_.screen = pixels;
}
std::optional<glm::vec3> Input::Acceleration() {
    return s_.acceleration;
}
void Input::SetAcceleration(std::optional<glm::vec3> screenAxes) {
    s_.acceleration = screenAxes;
}
void Input::Queue(std::function<void()> apply) {
    s_.queued.push_back(std::move(apply));
}
// Also drops queued callbacks and puts the screen size back to 1280 by 720.
void Input::Reset() {
    s_ = State{};
}

}  // namespace engine
