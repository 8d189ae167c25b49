/*
 * Moves a stick image, and its base, under a finger and writes the offset from the centre of
 * travel into a joystick entry as -1..1 per axis. OnPointerDown measures the anchor offset,
 * converts the finger's position and calls Press; OnUpdate then polls that pointer and feeds
 * DragTo until OnPointerUp or OnDisable calls Release. Remember stores the resting layout that
 * Release restores, so it has to run while the images are at rest. OnLateUpdate ages the entry and
 * clears its values after a release.
 */
#include "framework/input/InputScreenJoystick.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "framework/input/PointerPosition.h"

namespace Dorvek {

DORVEK_COMPONENT(InputScreenJoystick);

namespace {
// The position in names is the enum value, so the list must follow the enum's order. Names are
// case-sensitive here; an unknown value is logged and out keeps what it had.
template <typename E>
void ReadEnum(const engine::Json& f, const char* key, E& out, std::initializer_list<const char*> names) {
    auto it = f.find(key);
    if (it == f.end()) return;
    if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() < int(names.size())) {
        out = static_cast<E>(it->get<int>());
        return;
    }
    if (it->is_string()) {
        int i = 0;
        for (const char* n : names) {
            if (it->get<std::string>() == n) {
                out = static_cast<E>(i);
                return;
            }
            ++i;
        }
    }
    engine::Log::Error(std::string("[InputScreenJoystick] unknown ") + key + " " + it->dump());
}
}  // namespace

engine::RectTransform* InputScreenJoystick::StickRect() const {
    engine::Graphic* g = stick_.Get();
    return g ? g->GetRectTransform() : nullptr;
}
engine::RectTransform* InputScreenJoystick::BaseRect() const {
    engine::Graphic* g = base_.Get();
    return g ? g->GetRectTransform() : nullptr;
}
glm::vec2 InputScreenJoystick::StickPosition() const {
    auto* r = StickRect();
    return r ? r->AnchoredPosition() : glm::vec2(0.0f);
}
glm::vec2 InputScreenJoystick::BasePosition() const {
    auto* r = BaseRect();
    return r ? r->AnchoredPosition() : glm::vec2(0.0f);
}

void InputScreenJoystick::SetImages(engine::Graphic* joystickBase, engine::Graphic* stick) {
    base_ = engine::HandleOf(joystickBase);
    stick_ = engine::HandleOf(stick);
    Remember();
}

void InputScreenJoystick::Remember() {
    // hand is read only here, so a later change needs SetImages, which runs this again. The same
    // goes for the scale factor below.
    joystick_ = hand == JoystickHand::Right ? &InputManager::JoystickRight : &InputManager::JoystickLeft;
    initialStickPosition_ = StickPosition();
    intermediateStickPosition_ = initialStickPosition_;
    initialBasePosition_ = BasePosition();
    // With a range of 0 the factor is 0, so the axis values stay 0 instead of dividing by zero.
    oneOverMovementRange_ = MovementRange > 0.0f ? 1.0f / MovementRange : 0.0f;
    if (HideOnRelease) ShowImages(false);
}

void InputScreenJoystick::OnCreate() {
    Remember();
}

void InputScreenJoystick::ShowImages(bool on) {
    if (auto* g = base_.Get()) g->SetEnabled(on);
    if (auto* g = stick_.Get()) g->SetEnabled(on);
}

std::optional<glm::vec2> InputScreenJoystick::FingerLocal(glm::vec2 screen) const {
    engine::RectTransform* stick = StickRect();
    if (!stick) return std::nullopt;
    engine::RectTransform* parent = stick->ParentRect();
    engine::Canvas* canvas = stick->GetCanvas();
    if (!parent || !canvas) return std::nullopt;
    engine::Canvas* root = canvas->RootCanvas();
    // Screen pixels become canvas units by the root canvas's scale: at scale 2, pixel 400 is unit
    // 200.
    const float scale = (root ? root : canvas)->ScaleFactor();
    return parent->CanvasToLocal(screen / scale) + anchorOffset_;
}

void InputScreenJoystick::Press(glm::vec2 finger) {
    if (SnapsToFinger) {
        // Base and stick move by the same vector, which keeps their relative placement. The finger
        // becomes the new centre, so a snapping press gives no deflection by itself.
        const glm::vec2 move = finger - StickPosition();
        if (auto* b = BaseRect()) b->SetAnchoredPosition(b->AnchoredPosition() + move);
        if (auto* s = StickRect()) s->SetAnchoredPosition(finger);
        intermediateStickPosition_ = finger;
    } else {
        // Without snapping the centre stays put, so the press itself can deflect: 25 units to the
        // right with a range of 50 gives 0.5 at once.
        DragTo(finger);
    }
    joystick_->OnPointerDown();
    if (HideOnRelease) ShowImages(true);
}

void InputScreenJoystick::DragTo(glm::vec2 finger) {
    engine::RectTransform* s = StickRect();
    glm::vec2 stick = finger;
    // JoystickMoveAxis is a bit mask. A blocked axis is pinned to the centre and therefore reads
    // 0.
    if (!(JoystickMoveAxis & Horizontal)) stick.x = intermediateStickPosition_.x;
    if (!(JoystickMoveAxis & Vertical)) stick.y = intermediateStickPosition_.y;
    const glm::vec2 d = stick - intermediateStickPosition_;
    const float m = glm::length(d);
    // An offset of (40, 40) with range 50 is outside the circle, its length being about 56.6, but
    // inside the square.
    const bool outside = shape == Shape::Circle
                             ? m > MovementRange
                             : std::abs(d.x) > MovementRange || std::abs(d.y) > MovementRange;
    if (outside && MoveBase && SnapsToFinger) {
        // The base follows the finger; the stick stays under it.
        const glm::vec2 follow = (d / m) * (m - MovementRange);
        // With range 50 and the finger 80 to the right, base and centre move 30, so the stick is
        // again exactly 50 from the centre and reads 1.
        if (auto* b = BaseRect()) b->SetAnchoredPosition(b->AnchoredPosition() + follow);
        intermediateStickPosition_ += follow;
    } else if (outside) {
        if (shape == Shape::Circle) {
            // Keeps the direction: an offset of (60, 80) with range 50 becomes (30, 40) and reads
            // 0.6 and 0.8. The square below limits each axis by itself and would read 1 and 1.
            stick = intermediateStickPosition_ + (d / m) * MovementRange;
        } else {
            stick.x = std::clamp(stick.x, intermediateStickPosition_.x - MovementRange,
                                 intermediateStickPosition_.x + MovementRange);
            stick.y = std::clamp(stick.y, intermediateStickPosition_.y - MovementRange,
                                 intermediateStickPosition_.y + MovementRange);
        }
    }
    if (s) s->SetAnchoredPosition(stick);
    joystick_->horizontalValue =
        std::clamp((stick.x - intermediateStickPosition_.x) * oneOverMovementRange_, -1.0f, 1.0f);
    joystick_->verticalValue =
        std::clamp((stick.y - intermediateStickPosition_.y) * oneOverMovementRange_, -1.0f, 1.0f);
}

// Leaves the axis values alone, so code that sees isPointerUp can still read the last deflection;
// OnLateUpdate clears them.
void InputScreenJoystick::Release() {
    if (auto* b = BaseRect()) b->SetAnchoredPosition(initialBasePosition_);
    if (auto* s = StickRect()) s->SetAnchoredPosition(initialStickPosition_);
    intermediateStickPosition_ = initialStickPosition_;
    joystick_->OnPointerUp();
    if (HideOnRelease) ShowImages(false);
}

void InputScreenJoystick::OnPointerDown(engine::PointerEventData& data) {
    // Anchored positions differ from points relative to the parent's pivot by a fixed offset while the
    // anchors stay put. Presses land after this frame's layout, so the stick's laid-out place matches
    // its anchored position now.
    if (engine::RectTransform* stick = StickRect(); stick && stick->ParentRect())
        anchorOffset_ = stick->AnchoredPosition() - stick->ParentRect()->CanvasToLocal(stick->WorldPivot());
    // Must follow the offset measurement. If the stick's anchored position is (0, 0) and its pivot
    // lies at (-150, -80) in the parent, the offset is (150, 80), and a finger at (-140, -80)
    // becomes (10, 0).
    auto finger = FingerLocal(data.position);
    if (!finger) return;
    // The latest press takes over the stick; the id check in OnPointerUp then ignores the release
    // of an earlier finger with another id.
    pointer_ = data.pointerId;
    pressed_ = true;
    lastFinger_ = data.position;
    Press(*finger);
}

void InputScreenJoystick::OnDrag(engine::PointerEventData& data) {
    // Followed in OnUpdate from the pointer itself; being the drag handler keeps the press ours.
}

void InputScreenJoystick::OnPointerUp(engine::PointerEventData& data) {
    if (!pressed_ || data.pointerId != pointer_) return;
    // Catches movement between the last poll and the lift. lastFinger_ has a value whenever
    // pressed_ is true, so reading it here is valid.
    if (auto finger = FingerLocal(data.position); finger && data.position != *lastFinger_) DragTo(*finger);
    pressed_ = false;
    lastFinger_.reset();
    Release();
}

void InputScreenJoystick::OnUpdate() {
    if (!pressed_) return;
    auto now = PointerPosition(pointer_);
    // A pointer that cannot be found or has not moved leaves the stick and its values as they are.
    if (!now || (lastFinger_ && *now == *lastFinger_)) return;
    lastFinger_ = now;
    if (auto finger = FingerLocal(*now)) DragTo(*finger);
}

void InputScreenJoystick::OnDisable() {
    // Without a press of its own the control must not release the entry, which the keyboard or pad
    // may be holding.
    if (pressed_) {
        pressed_ = false;
        lastFinger_.reset();
        Release();
    }
}

void InputScreenJoystick::OnLateUpdate() {
    joystick_->OnLateUpdate();
    // Checked after aging, which normally ends isPointerUp, so the values drop to 0 at the end of
    // the release frame. An entry that something else holds down keeps its values, and persistent
    // keeps the last ones.
    if (!persistent && !joystick_->isPointerDown && !joystick_->isPointerHold && !joystick_->isPointerUp) {
        joystick_->horizontalValue = 0.0f;
        joystick_->verticalValue = 0.0f;
    }
}

void InputScreenJoystick::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    ReadEnum(f, "hand", hand, {"Left", "Right"});
    ReadEnum(f, "shape", shape, {"Circle", "Square"});
    MovementRange = f.value("MovementRange", MovementRange);
    HideOnRelease = f.value("HideOnRelease", HideOnRelease);
    MoveBase = f.value("MoveBase", MoveBase);
    SnapsToFinger = f.value("SnapsToFinger", SnapsToFinger);
    persistent = f.value("persistent", persistent);
    if (auto it = f.find("JoystickMoveAxis"); it != f.end()) {
        // 1 to 3 are the valid mask values; 0 would block both axes and is reported as unknown.
        if (it->is_number_integer() && it->get<int>() >= 1 && it->get<int>() <= 3)
            JoystickMoveAxis = it->get<int>();
        else if (*it == "Horizontal")
            JoystickMoveAxis = Horizontal;
        else if (*it == "Vertical")
            JoystickMoveAxis = Vertical;
        else if (*it == "Both")
            JoystickMoveAxis = Both;
        else
            engine::Log::Error("[InputScreenJoystick] unknown JoystickMoveAxis " + it->dump());
    }
    const std::string base = f.value("JoystickBase", std::string()), stick = f.value("Stick", std::string());
    // base and stick are copied into the lambda, since it may run after this method has returned;
    // linker is held by reference and must still exist then.
    linker.Defer([=, this, &linker] {
        if (!base.empty()) base_ = engine::HandleOf(linker.FindComponent<engine::Graphic>(base));
        if (!stick.empty()) stick_ = engine::HandleOf(linker.FindComponent<engine::Graphic>(stick));
    });
}

}  // namespace Dorvek
