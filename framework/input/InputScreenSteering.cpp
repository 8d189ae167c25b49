/*
 * Turns a press on an on-screen wheel into steering angles. A pointer-down event records which
 * pointer owns the press, OnUpdate then polls that pointer, converts its position to the control's
 * local space and feeds DragTo, and pointer-up or disabling ends the press. Two angles are kept:
 * currentAngle_ is the clamped target, and steeringAngle_ is what the graphic shows while it
 * catches up. InputManager::Steering receives the change of the latest drag step and the running
 * total, with the opposite sign to those two.
 */
#include "framework/input/InputScreenSteering.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Template.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/input/PointerPosition.h"

namespace Dorvek {

DORVEK_COMPONENT(InputScreenSteering);

namespace {
constexpr float kCentre = 0.00001f;
}

float InputScreenSteering::SignedClockwiseAngle(glm::vec2 from, glm::vec2 to) {
    if (glm::length(from) < kCentre || glm::length(to) < kCentre) return 0.0f;
    // From (0, 1) to (1, 0) the cross product is -1 and the dot product 0, so atan2 gives -90
    // degrees and the result is +90, a clockwise quarter turn.
    const float cross = from.x * to.y - from.y * to.x;
    const float dot = glm::dot(from, to);
    // With y up, counter-clockwise is the positive mathematical sense; the wheel counts the other way.
    return -glm::degrees(std::atan2(cross, dot));
}

std::optional<glm::vec2> InputScreenSteering::Local(glm::vec2 screen) const {
    auto* rect = GetNode().GetComponent<engine::RectTransform>();
    engine::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
    if (!canvas) return std::nullopt;
    engine::Canvas* root = canvas->RootCanvas();
    return rect->CanvasToLocal(screen / (root ? root : canvas)->ScaleFactor());
}

void InputScreenSteering::Press(glm::vec2 local) {
    lastPoint_ = local;
    InputManager::Steering.OnPointerDown();
    InputManager::Steering.relativeAngle = 0.0f;
    InputManager::Steering.totalAngle = 0.0f;
}

void InputScreenSteering::DragTo(glm::vec2 local) {
    const float a = SignedClockwiseAngle(lastPoint_, local);
    // Measuring from the previous point rather than from the press lets the sum pass half a turn,
    // which a single atan2 cannot express.
    lastPoint_ = local;
    // Turning beyond the limit is dropped here but still counted in totalAngle: at -60 with a
    // limit of 70, a step of 30 stops at -70, and turning back by 10 gives -60 at once.
    currentAngle_ = std::clamp(currentAngle_ - a, -maxSteeringAngle, maxSteeringAngle);
    InputManager::Steering.relativeAngle = a;
    InputManager::Steering.totalAngle += a;
}

void InputScreenSteering::Release() {
    currentAngle_ = 0.0f;
    InputManager::Steering.OnPointerUp();
    InputManager::Steering.relativeAngle = 0.0f;
    InputManager::Steering.totalAngle = 0.0f;
}

void InputScreenSteering::OnPointerDown(engine::PointerEventData& data) {
    auto local = Local(data.position);
    if (!local) return;
    pointer_ = data.pointerId;
    pressed_ = true;
    lastScreen_ = data.position;
    Press(*local);
}

void InputScreenSteering::OnDrag(engine::PointerEventData&) {
    // Followed in OnUpdate from the pointer itself; being the drag handler keeps the press ours.
}

void InputScreenSteering::OnPointerUp(engine::PointerEventData& data) {
    // Another finger lifting must not end the press of the one being followed.
    if (!pressed_ || data.pointerId != pointer_) return;
    pressed_ = false;
    lastScreen_.reset();
    Release();
}

void InputScreenSteering::OnDisable() {
    if (!pressed_) return;
    pressed_ = false;
    lastScreen_.reset();
    Release();
}

void InputScreenSteering::OnUpdate() {
    if (pressed_) {
        auto now = PointerPosition(pointer_);
        if (now && (!lastScreen_ || *now != *lastScreen_)) {
            lastScreen_ = now;
            if (auto local = Local(*now)) DragTo(*local);
        }
    }
    const float step = steeringSpeed * engine::Time::DeltaTime();
    const float gap = currentAngle_ - steeringAngle_;
    // A gap smaller than the step snaps to the target; otherwise the wheel would swing to and fro
    // around it. At 10 degrees a second and a frame of 0.02 s the step is 0.2 degrees.
    steeringAngle_ = std::abs(gap) < step ? currentAngle_ : steeringAngle_ + (gap > 0 ? step : -step);
    if (engine::Node* wheel = steeringTransform_.Get()) {
        glm::vec3 euler = wheel->GetTransform().LocalEulerDegrees();
        euler.z = steeringAngle_;
        wheel->GetTransform().SetLocalEulerDegrees(euler);
    }
}

void InputScreenSteering::OnLateUpdate() {
    InputManager::Steering.OnLateUpdate();
}

void InputScreenSteering::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    steeringSpeed = f.value("steeringSpeed", steeringSpeed);
    maxSteeringAngle = f.value("maxSteeringAngle", maxSteeringAngle);
    const std::string wheel = f.value("steeringTransform", std::string());
    if (!wheel.empty())
        linker.Defer([=, this, &linker] { steeringTransform_ = engine::HandleOf(linker.FindNode(wheel)); });
}

}  // namespace Dorvek
