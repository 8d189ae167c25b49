/*
 * Keeps the tab's toggles and size label in step with ControlSettings. The toggle, size and reset
 * handlers write the setting and leave the widgets alone; the Changed signal then runs Refresh,
 * which reads the settings again and sets the widgets from them. The tab keeps no copy of its own,
 * so the stored values decide what is shown.
 */
#include "game/menus/SettingsControlsTab.h"

#include "engine/assets/TemplateRefs.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "framework/GameManager.h"
#include "framework/input/TiltInput.h"
#include "framework/ui/LocalText.h"
#include "game/menus/Popup_ControlsLayout.h"
#include "game/settings/ControlSettings.h"

namespace game {

DORVEK_COMPONENT(SettingsControlsTab);

// The toggles are set without notifying, because a change event would run the handlers from
// OnStart and write the settings again in the middle of a refresh.
void SettingsControlsTab::Refresh() {
    if (auto* t = autoAccelerateToggle.Get()) t->SetIsOnWithoutNotify(ControlSettings::AutoAccelerate());
    if (auto* t = leftHandedToggle.Get()) t->SetIsOnWithoutNotify(ControlSettings::LeftHanded());
    const SteeringMode mode = ControlSettings::Steering();
    // All three toggles are compared with the one stored mode, so at most one of them ends up on.
    if (auto* t = buttonsToggle.Get()) t->SetIsOnWithoutNotify(mode == SteeringMode::Buttons);
    if (auto* t = wheelToggle.Get()) t->SetIsOnWithoutNotify(mode == SteeringMode::Wheel);
    if (auto* t = tiltToggle.Get()) t->SetIsOnWithoutNotify(mode == SteeringMode::Tilt);
    // Both conditions are needed: a device without the sensor shows no note while buttons or the
    // wheel are chosen.
    if (auto* n = tiltNote.Get()) n->SetActive(mode == SteeringMode::Tilt && !Dorvek::TiltInput::HasSensor());
    if (auto* l = sizeLabel.Get()) l->SetFormatedText({std::to_string(ControlSettings::ScalePercent())});
}

void SettingsControlsTab::OnStart() {
    if (auto* t = autoAccelerateToggle.Get())
        Subscribe(t->OnValueChanged(), [](bool on) { ControlSettings::SetAutoAccelerate(on); });
    if (auto* t = leftHandedToggle.Get())
        Subscribe(t->OnValueChanged(), [](bool on) { ControlSettings::SetLeftHanded(on); });
    // Each handler keeps its own copy of the mode, since the lambda's parameter is gone by the
    // time a toggle changes.
    auto steering = [this](engine::Handle<engine::Toggle>& toggle, SteeringMode mode) {
        if (auto* t = toggle.Get())
            Subscribe(t->OnValueChanged(), [mode](bool on) {
                // Moving from buttons to the wheel can raise an off event as well as an on event;
                // only the on event names the new mode, so the off event writes nothing.
                if (on) ControlSettings::SetSteering(mode);
            });
    };
    steering(buttonsToggle, SteeringMode::Buttons);
    steering(wheelToggle, SteeringMode::Wheel);
    steering(tiltToggle, SteeringMode::Tilt);
    if (auto* b = smallerButton.Get()) Subscribe(b->OnClick(), [] { ControlSettings::StepScale(-1); });
    if (auto* b = largerButton.Get()) Subscribe(b->OnClick(), [] { ControlSettings::StepScale(1); });
    // Resets the control settings as a whole, unlike the reset button of the layout editor, which
    // calls ResetLayout on its layout.
    if (auto* b = resetButton.Get()) Subscribe(b->OnClick(), [] { ControlSettings::Reset(); });
    if (auto* b = layoutButton.Get())
        Subscribe(b->OnClick(), [] { Dorvek::GameManager::OpenPopup<Popup_ControlsLayout>(); });
    // Every change shows, wherever it was made: here or in the layout editor opened over the tab.
    Subscribe(ControlSettings::Changed(), [this] { Refresh(); });
    // Brings the widgets to the stored values before the first change happens.
    Refresh();
}

void SettingsControlsTab::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "autoAccelerateToggle", autoAccelerateToggle);
    LinkRef(f, linker, "leftHandedToggle", leftHandedToggle);
    LinkRef(f, linker, "buttonsToggle", buttonsToggle);
    LinkRef(f, linker, "wheelToggle", wheelToggle);
    LinkRef(f, linker, "tiltToggle", tiltToggle);
    LinkRef(f, linker, "smallerButton", smallerButton);
    LinkRef(f, linker, "largerButton", largerButton);
    LinkRef(f, linker, "resetButton", resetButton);
    LinkRef(f, linker, "layoutButton", layoutButton);
    LinkRef(f, linker, "sizeLabel", sizeLabel);
    LinkRef(f, linker, "tiltNote", tiltNote);
}

}  // namespace game
