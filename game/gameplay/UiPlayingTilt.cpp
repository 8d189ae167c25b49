/*
 * Writes the shared UiPlayingInput::Steer once a frame while enabled. The on-screen wheel writes
 * the same value, so if both run, the later one in the frame wins.
 */
#include "game/gameplay/UiPlayingTilt.h"

#include "engine/assets/TemplateRefs.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/RectTransform.h"
#include "framework/input/TiltInput.h"
#include "game/gameplay/UiPlayingInput.h"

namespace game {

DORVEK_COMPONENT(UiPlayingTilt);

void UiPlayingTilt::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "indicator", indicator);
    indicatorRange = f.value("indicatorRange", indicatorRange);
    filter.deadZoneDegrees = f.value("deadZone", filter.deadZoneDegrees);
    filter.limitDegrees = f.value("limit", filter.limitDegrees);
    filter.smoothingSeconds = f.value("smoothing", filter.smoothingSeconds);
}

void UiPlayingTilt::OnEnable() {
    filter.Reset();
}

void UiPlayingTilt::OnDisable() {
    // Steer is static and would keep its last value once updates stop, leaving the car turning.
    UiPlayingInput::Steer = 0.0f;
}

void UiPlayingTilt::OnUpdate() {
    Tick(engine::Time::UnscaledDeltaTime());
}

void UiPlayingTilt::Tick(float dt) {
    UiPlayingInput::Steer = filter.Update(Dorvek::TiltInput::Reading(), dt);
    // Only x moves: with the default range of 120, a steer of -0.5 puts the indicator at x = -60.
    if (engine::Node* n = indicator.Get())
        if (auto* rt = n->GetComponent<engine::RectTransform>())
            rt->SetAnchoredPosition({UiPlayingInput::Steer * indicatorRange, rt->AnchoredPosition().y});
}

}  // namespace game
