/*
 * Turns pointer events on a screen button into presses and releases of one InputManager entry and
 * switches up to three images to match. OnCreate picks the entry from type, so type has to be set
 * by then. The normal and disabled images are refreshed on each late update, while the press image
 * follows the events.
 */
#include "framework/input/InputScreenButton.h"

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"

namespace Dorvek {

DORVEK_COMPONENT(InputScreenButton);

// A handle that yields no graphic is skipped, so each image is optional.
void InputScreenButton::Show(const engine::Handle<engine::Graphic>& g, bool on) {
    if (engine::Graphic* graphic = g.Get()) graphic->SetEnabled(on);
}

void InputScreenButton::SetImages(engine::Graphic* disabledImage, engine::Graphic* normalImage,
                                  engine::Graphic* pressImage) {
    disabledImage_ = engine::HandleOf(disabledImage);
    normalImage_ = engine::HandleOf(normalImage);
    pressImage_ = engine::HandleOf(pressImage);
    RefreshImages();
    Show(pressImage_, false);
}

void InputScreenButton::RefreshImages() {
    Show(disabledImage_, !intractable);
    Show(normalImage_, intractable);
}

void InputScreenButton::OnCreate() {
    // The entry is looked up only here; changing type later does not move the button to another
    // entry. Until then button_ points at Jump, so button() has something to return.
    button_ = &InputManager::Get(type);
    RefreshImages();
    Show(pressImage_, false);
}

void InputScreenButton::OnPointerDown(engine::PointerEventData&) {
    if (!intractable) return;
    Show(pressImage_, true);
    button_->OnPointerDown();
}

// Does not check intractable: a button switched off in the middle of a press must still let go of
// its entry.
void InputScreenButton::OnPointerUp(engine::PointerEventData&) {
    Show(pressImage_, false);
    button_->OnPointerUp();
}

void InputScreenButton::OnDisable() {
    // A button hidden under a held finger gets no release; it must not stay pressed.
    if (button_->isPointerDown) button_->OnPointerUp();
    Show(pressImage_, false);
}

void InputScreenButton::OnLateUpdate() {
    // intractable is a plain public field with no setter to react to, so its state is polled here.
    RefreshImages();
    button_->OnLateUpdate();
}

void InputScreenButton::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    intractable = f.value("intractable", intractable);
    if (auto it = f.find("type"); it != f.end()) {
        // Accepts 0 to 8 or a name in any case. A value such as 12 or 2.5 is logged and the
        // earlier type kept.
        if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() < InputManager::kButtonCount)
            type = static_cast<Type>(it->get<int>());
        else if (!it->is_string() || !InputManager::TypeFromName(it->get<std::string>(), type))
            engine::Log::Error("[InputScreenButton] unknown type " + it->dump() + "; it stays " +
                               InputManager::NameOf(type));
    }
    const std::string disabled = f.value("disabledImage", std::string()),
                      normal = f.value("normalImage", std::string()),
                      press = f.value("pressImage", std::string());
    // The paths are captured by copy because the lambda may run after this method has returned. A
    // missing path leaves its handle unchanged.
    linker.Defer([=, this, &linker] {
        if (!disabled.empty())
            disabledImage_ = engine::HandleOf(linker.FindComponent<engine::Graphic>(disabled));
        if (!normal.empty()) normalImage_ = engine::HandleOf(linker.FindComponent<engine::Graphic>(normal));
        if (!press.empty()) pressImage_ = engine::HandleOf(linker.FindComponent<engine::Graphic>(press));
    });
}

}  // namespace Dorvek
