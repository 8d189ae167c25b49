/*
 * Polls the keyboard and pad on each update, folds them into one steering and one drive value, and
 * turns these and the button states into presses and releases of shared InputManager entries.
 * Publish notes in ours_ which entries this component holds down and in touched_ which it still
 * has to age; OnLateUpdate then ages those. Stick values and wheel angles bypass Publish: OnUpdate
 * writes them straight into the registry.
 */
#include "framework/input/DesktopControls.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "framework/LoadPhases.h"
#include "framework/input/KeyBindings.h"

namespace Dorvek {

DORVEK_COMPONENT(DesktopControls);
DORVEK_LOAD_HOOK(LoadPhase::AfterFirstScene, "DesktopControls", [] { DesktopControls::CreateObject(); });

namespace {
bool Held(DesktopAction action) {
    for (engine::Key k : KeyBindings::Keys(action))
        if (engine::Input::GetKey(k)) return true;
    return false;
}
bool Pad(engine::GamepadButton b) {
    return engine::Input::GetGamepadButton(b);
}
float PadAxis(engine::GamepadAxis a) {
    return engine::Input::GetGamepadAxis(a);
}
// The stronger of two inputs for one axis.
float Stronger(float a, float b) {
    // On equal strength the first argument wins: a left key (-1) beats a stick pushed fully right
    // (+1). Opposing keys cancel to 0, which leaves the choice to the pad.
    return std::abs(b) > std::abs(a) ? b : a;
}
// Applies to the Accelerate button only. The drive axis takes the raw trigger travel, so a trigger
// at 0.2 moves the stick entry without pressing Accelerate.
constexpr float kTriggerPressed = 0.3f;
}  // namespace

void DesktopControls::CreateObject() {
    auto node = engine::Node::Create("DesktopControls");
    node->AddComponent<DesktopControls>();
    engine::DontDestroyOnLoad(node.get());
}

// The stick and the wheel come back as their Button base, so callers can press, release and age
// them but not reach their axis values.
InputManager::Button& DesktopControls::Target(int entry) const {
    switch (entry) {
        case Accelerate:
            return InputManager::Accelerate;
        case Break:
            return InputManager::Break;
        case Boost:
            return InputManager::Boost;
        case Camera:
            return InputManager::Camera;
        case Horn:
            return InputManager::Horn;
        case Left:
            return InputManager::Left;
        case Right:
            return InputManager::Right;
        case JoystickLeft:
            return InputManager::JoystickLeft;
        default:
            return InputManager::Steering;
    }
}

// Compares the wanted state with ours_, so a held key presses its entry once and a release reaches
// only an entry that was pressed from here.
void DesktopControls::Publish(int entry, bool pressed) {
    auto i = static_cast<std::size_t>(entry);
    InputManager::Button& b = Target(entry);
    if (pressed && !ours_[i]) {
        // An entry a finger holds stays the finger's; the key takes it over once the finger lifts.
        if (!b.isPointerDown) {
            ours_[i] = true;
            touched_[i] = true;
            b.OnPointerDown();
        }
    } else if (!pressed && ours_[i]) {
        ours_[i] = false;
        touched_[i] = true;
        b.OnPointerUp();
    }
    if (ours_[i]) touched_[i] = true;
}

void DesktopControls::OnUpdate() {
    using engine::GamepadAxis;
    using engine::GamepadButton;
    float steer =
        (Held(DesktopAction::SteerRight) ? 1.0f : 0.0f) - (Held(DesktopAction::SteerLeft) ? 1.0f : 0.0f);
    steer = Stronger(steer, PadAxis(GamepadAxis::LeftX));
    steer = Stronger(
        steer, (Pad(GamepadButton::DpadRight) ? 1.0f : 0.0f) - (Pad(GamepadButton::DpadLeft) ? 1.0f : 0.0f));
    float drive =
        (Held(DesktopAction::Accelerate) ? 1.0f : 0.0f) - (Held(DesktopAction::Reverse) ? 1.0f : 0.0f);
    drive = Stronger(drive, PadAxis(GamepadAxis::TriggerRight) - PadAxis(GamepadAxis::TriggerLeft));
    drive = Stronger(drive, PadAxis(GamepadAxis::LeftY));

    Publish(Accelerate,
            Held(DesktopAction::Accelerate) || PadAxis(GamepadAxis::TriggerRight) > kTriggerPressed);
    Publish(Break, Held(DesktopAction::Brake) || Pad(GamepadButton::X));
    Publish(Boost, Held(DesktopAction::Nitro) || Pad(GamepadButton::A));
    Publish(Camera, Held(DesktopAction::Camera) || Pad(GamepadButton::Y));
    Publish(Horn, Held(DesktopAction::Horn) || Pad(GamepadButton::LeftShoulder));
    Publish(Left, steer < -0.5f);
    Publish(Right, steer > 0.5f);

    const bool driving = steer != 0.0f || drive != 0.0f;
    // Read before Publish can clear it: the update in which the input ends still has to write
    // zeros once. After that the values are left to other controls.
    const bool wasDriving = ours_[JoystickLeft];
    Publish(JoystickLeft, driving);
    if (driving || wasDriving) {
        InputManager::JoystickLeft.horizontalValue = driving ? std::clamp(steer, -1.0f, 1.0f) : 0.0f;
        InputManager::JoystickLeft.verticalValue = driving ? std::clamp(drive, -1.0f, 1.0f) : 0.0f;
    }
    const bool steering = steer != 0.0f;
    Publish(Steering, steering);
    if (steering) {
        const float total = std::clamp(steer, -1.0f, 1.0f) * kSteeringDegrees;
        // Needs the previous totalAngle, so it comes before the overwrite. Going from steer 0.5 to
        // 1 moves the total from 35 to 70 and gives a relative angle of 35; holding it there gives
        // 0.
        InputManager::Steering.relativeAngle = total - InputManager::Steering.totalAngle;
        InputManager::Steering.totalAngle = total;
    } else if (touched_[Steering]) {
        // Reached on the release; once OnLateUpdate has dropped the mark, the angles of an
        // on-screen wheel are left alone.
        InputManager::Steering.relativeAngle = 0.0f;
        InputManager::Steering.totalAngle = 0.0f;
    }
}

void DesktopControls::OnLateUpdate() {
    for (int e = 0; e < kEntries; ++e) {
        auto i = static_cast<std::size_t>(e);
        if (!touched_[i]) continue;
        Target(e).OnLateUpdate();
        // A released entry is aged this one last time, which ends its isPointerUp, while a held
        // one stays marked for the next frame.
        touched_[i] = ours_[i];
    }
}

void DesktopControls::OnDisable() {
    for (int e = 0; e < kEntries; ++e) Publish(e, false);
}

}  // namespace Dorvek
