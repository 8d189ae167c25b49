/*
 * Turns the press of one driving control, by finger or by key, into a smoothed number from 0 to 1
 * in the statics of UiPlayingInput. UiPlayingInput::Tick decides whether a finger is on the
 * control and calls UpdateValue, which adds the key test, moves the value and ends in Publish. The
 * shared number changes only on such calls, so a control that is switched off has to clear its own
 * share, which OnDisable does.
 */
#include "game/gameplay/UiPlayingControl.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"
#include "engine/vehicle/CarController.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/UiPlayingInput.h"

namespace game {

DORVEK_COMPONENT(UiPlayingControl);

void UiPlayingControl::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    // The order must match the Type enum, because the index of the matching name is cast to Type:
    // "Left" is at index 3 and becomes Type::Left. A name that matches none is logged and leaves
    // type as it was.
    static const char* names[] = {"Throttle", "Brake", "Handbrake", "Left", "Right", "Boost"};
    const std::string t = f.value("controlType", std::string("Throttle"));
    bool found = false;
    for (int i = 0; i < 6; ++i)
        if (t == names[i]) type = static_cast<Type>(i), found = true;
    if (!found) engine::Log::Error("[UiPlayingControl] " + Name() + ": unknown control type \"" + t + "\"");
}

engine::RectTransform* UiPlayingControl::RectTransfrom() const {
    return GetNode().GetComponent<engine::RectTransform>();
}

bool UiPlayingControl::KeyHeld() const {
    using engine::Input;
    using K = engine::Key;
    switch (type) {
        case Type::Throttle:
            return Input::GetKey(K::Up) || Input::GetKey(K::W);
        case Type::Brake:
            return Input::GetKey(K::Down) || Input::GetKey(K::S);
        case Type::Handbrake:
            return Input::GetKey(K::Space);
        case Type::Left:
            return Input::GetKey(K::Left) || Input::GetKey(K::A);
        case Type::Right:
            return Input::GetKey(K::Right) || Input::GetKey(K::D);
        case Type::Boost:
            return Input::GetKey(K::LeftShift) || Input::GetKey(K::RightShift);
    }
    return false;
}

void UiPlayingControl::UpdateValue(bool isPressed) {
    UpdateValue(isPressed, engine::Time::UnscaledDeltaTime());
}

void UiPlayingControl::UpdateValue(bool isPressed, float dt) {
    const bool pressed = isPressed || KeyHeld();
    // At 60 frames per second a press adds 4/60, about 0.067, so the value is full after 0.25 s;
    // letting go empties it in about 0.33 s. A finger and a key together count as one press.
    value += pressed ? dt * ButtonSensitivity : -dt * ButtonGravity;
    value = std::clamp(value, 0.0f, 1.0f);
    Publish();
}

void UiPlayingControl::OnDisable() {
    // A control hidden mid-press (the steering mode changed) lets go of its input.
    value = 0.0f;
    // Tick skips inactive controls, so without this write the last number would stay in the shared
    // inputs.
    Publish();
}

void UiPlayingControl::Publish() const {
    switch (type) {
        case Type::Throttle:
            UiPlayingInput::Throttle = value;
            break;
        case Type::Brake:
            UiPlayingInput::Brake = value;
            break;
        case Type::Handbrake:
            UiPlayingInput::Handbrake = value;
            break;
        case Type::Left:
            // Stored negated: a full press gives -1, so Left and Right sum to 0 when both are
            // full.
            UiPlayingInput::Left = -value;
            break;
        case Type::Right:
            UiPlayingInput::Right = value;
            break;
        case Type::Boost:
            UiPlayingInput::Boost = value;
            break;
    }
}

}  // namespace game
