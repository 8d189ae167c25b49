/*
 * Turns a pointer click or a direct Press into OnClick while the button is interactable.
 */
#include "engine/ui/Button.h"

#include "engine/scene/ComponentRegistry.h"

namespace engine {

DORVEK_COMPONENT(Button);

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

void Button::Press() {
    if (!IsInteractable()) return;
    onClick_.Invoke("[UI] [Button] OnClick");
}

}  // namespace engine
