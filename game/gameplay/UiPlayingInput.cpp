#include "game/gameplay/UiPlayingInput.h"

#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/gameplay/UiPlayingControl.h"

namespace game {

DORVEK_COMPONENT(UiPlayingInput);

float UiPlayingInput::Throttle = 0.0f;
float UiPlayingInput::Brake = 0.0f;
float UiPlayingInput::Left = 0.0f;
float UiPlayingInput::Right = 0.0f;
float UiPlayingInput::Handbrake = 0.0f;
float UiPlayingInput::Boost = 0.0f;

void UiPlayingInput::ResetAll() {
    Throttle = Brake = Left = Right = Handbrake = Boost = 0.0f;
}

void UiPlayingInput::OnCreate() {
    buttons.clear();
    for (UiPlayingControl* c : GetNode().GetComponentsInChildren<UiPlayingControl>(true))
        buttons.push_back(engine::HandleOf(c));
}

void UiPlayingInput::OnEnable() {
    // Every finger is its own pointer in the UI system, so both thumbs work at once.
    ResetAll();
}

void UiPlayingInput::OnDisable() {
    ResetAll();
}

void UiPlayingInput::OnPointerDown(engine::PointerEventData& data) {
    pressed = true;
    position = data.position;
}
void UiPlayingInput::OnBeginDrag(engine::PointerEventData& data) {
    pressed = true;
    position = data.position;
    data.used = true;
}
void UiPlayingInput::OnDrag(engine::PointerEventData& data) {
    pressed = true;
    position = data.position;
    data.used = true;
}
void UiPlayingInput::OnEndDrag(engine::PointerEventData& data) {
    data.used = true;
}
void UiPlayingInput::OnPointerUp(engine::PointerEventData&) {
    selected = {};
    pressed = false;
}

bool UiPlayingInput::ContainsScreenPoint(const UiPlayingControl& control, glm::vec2 screen) const {
    engine::RectTransform* rect = control.RectTransfrom();
    if (rect == nullptr) return false;
    engine::Canvas* canvas = rect->GetCanvas();
    const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
    return rect->WorldRect().Contains(screen / (scale > 0.0f ? scale : 1.0f));
}

void UiPlayingInput::OnUpdate() {
    Tick(engine::Time::UnscaledDeltaTime());
}

void UiPlayingInput::Tick(float dt) {
    for (const auto& handle : buttons) {
        UiPlayingControl* control = handle.Get();
        if (control == nullptr || !control->GetNode().ActiveInHierarchy()) continue;
        if (pressed && ContainsScreenPoint(*control, position)) selected = handle;
        control->UpdateValue(pressed && selected.Get() == control, dt);
    }
}

}  // namespace game
