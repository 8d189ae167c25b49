/*
 * Holds the static state that input controls write and game code polls. A press sets
 * isPointerDown, the next aging adds isPointerHold and starts pressTime, and a release raises
 * isPointerUp until the aging that follows it. Buttons are also reachable by number or by name;
 * the sticks and the wheel only as static members.
 */
#include "framework/input/InputManager.h"

#include <array>
#include <cctype>

#include "engine/core/Time.h"

namespace Dorvek {
namespace {
// Indexed by the ButtonType value in both directions, so the order must match the enum.
constexpr std::array<const char*, InputManager::kButtonCount> kNames = {
    "Jump", "Fire", "Accelerate", "Boost", "Break", "Left", "Right", "Horn", "Camera"};
}

InputManager::SteeringWheel InputManager::Steering;
InputManager::Joystick InputManager::JoystickLeft;
InputManager::Joystick InputManager::JoystickRight;
InputManager::Button InputManager::Jump, InputManager::Fire, InputManager::Accelerate, InputManager::Boost,
    InputManager::Break, InputManager::Left, InputManager::Right, InputManager::Horn, InputManager::Camera;

// isPointerHold stays false until the first aging, so down without hold marks a fresh press.
void InputManager::Button::OnPointerDown() {
    isPointerDown = true;
    isPointerUp = false;
}

void InputManager::Button::OnPointerUp() {
    isPointerUp = true;
    isPointerDown = false;
    isPointerHold = false;
    pressTime = 0.0f;
}

void InputManager::Button::OnLateUpdate() {
    const long long frame = engine::Time::FrameCount();
    // Two controls sharing an entry in a 0.02 s frame add 0.02 to pressTime, not 0.04. A release
    // that comes after the frame's aging stays visible until the next frame's.
    if (agedFrame_ == frame) return;
    agedFrame_ = frame;
    if (isPointerDown) {
        isPointerHold = true;
        pressTime += engine::Time::DeltaTime();
    }
    isPointerUp = false;
}

InputManager::Button& InputManager::Get(ButtonType type) {
    switch (type) {
        case ButtonType::Jump:
            return Jump;
        case ButtonType::Fire:
            return Fire;
        case ButtonType::Accelerate:
            return Accelerate;
        case ButtonType::Boost:
            return Boost;
        case ButtonType::Break:
            return Break;
        case ButtonType::Left:
            return Left;
        case ButtonType::Right:
            return Right;
        case ButtonType::Horn:
            return Horn;
        case ButtonType::Camera:
            return Camera;
    }
    return Jump;
}

bool InputManager::TypeFromName(const std::string& name, ButtonType& type) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        const std::string n = kNames[i];
        // Equal lengths keep name[k] in bounds below. When nothing matches, type is left as it
        // was, and callers can go on using it.
        if (n.size() != name.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < n.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(n[k])) ==
                   std::tolower(static_cast<unsigned char>(name[k]));
        if (same) {
            type = static_cast<ButtonType>(i);
            return true;
        }
    }
    return false;
}

const char* InputManager::NameOf(ButtonType type) {
    // A negative value turns into a huge index here and so also ends up as "?".
    auto i = static_cast<std::size_t>(type);
    return i < kNames.size() ? kNames[i] : "?";
}

void InputManager::ResetForTests() {
    Steering = {};
    JoystickLeft = {};
    JoystickRight = {};
    // Assigns in place, so pointers that controls hold to these entries stay valid.
    for (int i = 0; i < kButtonCount; ++i) Get(static_cast<ButtonType>(i)) = {};
}

}  // namespace Dorvek
