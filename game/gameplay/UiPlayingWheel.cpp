/*
 * Turns the wheel's angle into the shared UiPlayingInput::Steer and places the knob to match.
 * Without an InputScreenSteering on the same node it writes nothing.
 */
#include "game/gameplay/UiPlayingWheel.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

#include "engine/assets/TemplateRefs.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"
#include "framework/input/InputScreenSteering.h"
#include "game/gameplay/UiPlayingInput.h"

namespace game {

DORVEK_COMPONENT(UiPlayingWheel);

float UiPlayingWheel::SteerFor(float angle, float maxAngle) {
    // A wheel without a range steers straight ahead instead of dividing by zero.
    if (maxAngle <= 0.0f) return 0.0f;
    // With a largest angle of 90, an angle of 45 gives -0.5 and -135 is clamped to 1.
    return std::clamp(-angle / maxAngle, -1.0f, 1.0f);
}

void UiPlayingWheel::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "knob", knob);
    knobRadius = f.value("knobRadius", knobRadius);
}

void UiPlayingWheel::OnUpdate() {
    auto* wheel = GetNode().GetComponent<Dorvek::InputScreenSteering>();
    if (wheel == nullptr) return;
    UiPlayingInput::Steer = SteerFor(wheel->CurrentAngle(), wheel->maxSteeringAngle);
    if (engine::Node* k = knob.Get())
        if (auto* rt = k->GetComponent<engine::RectTransform>()) {
            // An angle of 0 puts the knob at (0, knobRadius), 90 at (-knobRadius, 0).
            const float a = glm::radians(wheel->SteeringAngle());
            rt->SetAnchoredPosition({-std::sin(a) * knobRadius, std::cos(a) * knobRadius});
        }
}

void UiPlayingWheel::OnDisable() {
    UiPlayingInput::Steer = 0.0f;
}

}  // namespace game
