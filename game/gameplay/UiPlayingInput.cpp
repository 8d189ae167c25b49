/*
 * Follows the fingers that went down on the driving controls and feeds each control its pressed
 * state once a frame. The pointer events only maintain the list of ids; Tick looks up where those
 * fingers are now, tests every active control against them and calls UpdateValue, through which
 * the control writes its number into the statics here. Steer is not written by Tick, only cleared
 * by ResetAll.
 */
#include "game/gameplay/UiPlayingInput.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/input/PointerPosition.h"
#include "game/gameplay/UiPlayingControl.h"

namespace game {

DORVEK_COMPONENT(UiPlayingInput);

float UiPlayingInput::Throttle = 0.0f;
float UiPlayingInput::Brake = 0.0f;
float UiPlayingInput::Left = 0.0f;
float UiPlayingInput::Right = 0.0f;
float UiPlayingInput::Handbrake = 0.0f;
float UiPlayingInput::Boost = 0.0f;
float UiPlayingInput::Steer = 0.0f;

void UiPlayingInput::ResetAll() {
    Throttle = Brake = Left = Right = Handbrake = Boost = Steer = 0.0f;
}

void UiPlayingInput::OnCreate() {
    buttons.clear();
    // Collected once, here, so a control added below this node later is not updated. Handles are
    // kept because a control may be destroyed before this component is.
    for (UiPlayingControl* c : GetNode().GetComponentsInChildren<UiPlayingControl>(true))
        buttons.push_back(engine::HandleOf(c));
    fingers.reserve(kMaxFingers);
    points_.reserve(kMaxFingers);
}

void UiPlayingInput::OnEnable() {
    // Forgetting the ids means a finger held across the switch has to press again before it
    // counts.
    fingers.clear();
    ResetAll();
}

void UiPlayingInput::OnDisable() {
    fingers.clear();
    ResetAll();
}

void UiPlayingInput::OnPointerDown(engine::PointerEventData& data) {
    // An id is listed once even if its press is reported twice, and an eleventh finger is ignored,
    // so the list stays within the capacity reserved in OnCreate.
    if (std::find(fingers.begin(), fingers.end(), data.pointerId) == fingers.end() &&
        fingers.size() < kMaxFingers)
        fingers.push_back(data.pointerId);
}
void UiPlayingInput::OnPointerUp(engine::PointerEventData& data) {
    std::erase(fingers, data.pointerId);
}
// Being the drag handler keeps a sliding thumb ours instead of turning the camera.
void UiPlayingInput::OnBeginDrag(engine::PointerEventData& data) {
    data.used = true;
}
void UiPlayingInput::OnDrag(engine::PointerEventData& data) {
    data.used = true;
}
void UiPlayingInput::OnEndDrag(engine::PointerEventData& data) {
    data.used = true;
}

bool UiPlayingInput::ContainsScreenPoint(const UiPlayingControl& control, glm::vec2 screen) const {
    engine::RectTransform* rect = control.RectTransfrom();
    if (rect == nullptr) return false;
    engine::Canvas* canvas = rect->GetCanvas();
    const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
    // Brings screen pixels into the canvas units of the rectangle: at scale 1.5 the pixel (300,
    // 150) is tested as (200, 100). Without a canvas, or with a scale of 0 or less, the point is
    // used undivided.
    return rect->WorldRect().Contains(screen / (scale > 0.0f ? scale : 1.0f));
}

void UiPlayingInput::OnUpdate() {
    Tick(engine::Time::UnscaledDeltaTime());
}

void UiPlayingInput::Tick(float dt) {
    points_.clear();
    // One pass does two jobs: it gathers the positions of the fingers still down and drops the ids
    // that have none, so a finger whose lift was never reported cannot hold a control.
    std::erase_if(fingers, [this](int id) {
        const auto at = Dorvek::PointerPosition(id);
        if (at) points_.push_back(*at);
        return !at;
    });
    for (const auto& handle : buttons) {
        UiPlayingControl* control = handle.Get();
        if (control == nullptr || !control->GetNode().ActiveInHierarchy()) continue;
        bool pressed = false;
        for (glm::vec2 p : points_) pressed = pressed || ContainsScreenPoint(*control, p);
        // Called for unpressed controls too, since this is what makes their value fall back to 0.
        control->UpdateValue(pressed, dt);
    }
}

}  // namespace game
