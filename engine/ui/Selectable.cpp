/*
 * Tracks pointer state for a UI control and turns it into a tint. The pointer handlers set two
 * flags, CurrentState ranks them together with interactability, and OnLateUpdate pushes the
 * matching colour to the target graphic. Since the state is derived on demand, a change in an
 * enclosing CanvasGroup takes effect without any notification.
 */
#include "engine/ui/Selectable.h"

#include "engine/assets/Template.h"
#include "engine/scene/Node.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

bool Selectable::IsInteractable() const {
    return interactable_ && IsActiveAndEnabled() && CanvasGroup::Resolve(GetNode()).interactable;
}

Graphic* Selectable::TargetGraphic() const {
    return target_.Get();
}

void Selectable::SetTargetGraphic(Graphic* g) {
    target_ = HandleOf(g);
}

void Selectable::OnCreate() {
    // Keeps a target that is already set; otherwise the graphic on the same node is tinted.
    if (!TargetGraphic()) SetTargetGraphic(GetNode().GetComponent<Graphic>());
}

Selectable::State Selectable::CurrentState() const {
    // The order is the priority: disabled hides a press, and a press hides hovering.
    if (!IsInteractable()) return State::Disabled;
    if (pressed_) return State::Pressed;
    if (hovered_) return State::Highlighted;
    return State::Normal;
}

glm::vec4 Selectable::CurrentTint() const {
    switch (CurrentState()) {
        case State::Disabled:
            return colors_.disabled;
        case State::Pressed:
            return colors_.pressed;
        case State::Highlighted:
            return colors_.highlighted;
        default:
            return colors_.normal;
    }
}

void Selectable::OnPointerDown(PointerEventData&) {
    // A press that starts while the control is not interactable is dropped, so enabling it
    // mid-press does not show it as pressed.
    if (IsInteractable()) pressed_ = true;
}
void Selectable::OnPointerUp(PointerEventData&) {
    // Clears without checking interactability, so a control disabled during a press does not stay
    // pressed.
    pressed_ = false;
}
void Selectable::OnPointerEnter(PointerEventData&) {
    // Recorded even while not interactable, so the highlight appears as soon as the control is
    // enabled under the pointer.
    hovered_ = true;
}
void Selectable::OnPointerExit(PointerEventData&) {
    hovered_ = false;
}
void Selectable::OnLateUpdate() {
    if (Graphic* g = TargetGraphic()) g->SetTint(CurrentTint());
}
void Selectable::OnDisable() {
    // Forgets the pointer, so a control that is enabled again does not start out pressed or
    // highlighted from earlier events.
    pressed_ = hovered_ = false;
}

void Selectable::ReadFields(const Json& f, TemplateLinker& linker) {
    interactable_ = f.value("interactable", interactable_);
    if (f.contains("targetGraphic") && f["targetGraphic"].is_string()) {
        std::string path = f["targetGraphic"].get<std::string>();
        linker.Defer([this, path, &linker] { SetTargetGraphic(linker.FindComponent<Graphic>(path)); });
    }
    if (f.contains("colors") && f["colors"].is_object()) {
        const Json& c = f["colors"];
        // Colours left out of the template keep their current values.
        if (c.contains("normal")) colors_.normal = UiColor(c["normal"], colors_.normal);
        if (c.contains("highlighted")) colors_.highlighted = UiColor(c["highlighted"], colors_.highlighted);
        if (c.contains("pressed")) colors_.pressed = UiColor(c["pressed"], colors_.pressed);
        if (c.contains("disabled")) colors_.disabled = UiColor(c["disabled"], colors_.disabled);
    }
}

}  // namespace engine
