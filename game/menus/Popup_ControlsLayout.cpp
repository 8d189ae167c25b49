/*
 * Connects the layout editor's buttons to the shared ControlSettings and to the driving layout it
 * hosts. A size button just steps the stored scale; the new percentage comes back through the
 * Changed signal, which runs ShowSize, so a size changed elsewhere shows here too. The steering
 * mode's name is looked up once, at start.
 */
#include "game/menus/Popup_ControlsLayout.h"

#include "engine/assets/TemplateRefs.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "framework/GameManager.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/LocalText.h"
#include "framework/ui/UiShowHide.h"
#include "game/gameplay/UiDrivingLayout.h"
#include "game/settings/ControlSettings.h"

namespace game {

DORVEK_COMPONENT(Popup_ControlsLayout);

void Popup_ControlsLayout::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "doneButton", doneButton);
    LinkRef(f, linker, "resetButton", resetButton);
    LinkRef(f, linker, "layout", layout);
    LinkRef(f, linker, "modeLabel", modeLabel);
    LinkRef(f, linker, "smallerButton", smallerButton);
    LinkRef(f, linker, "largerButton", largerButton);
    LinkRef(f, linker, "sizeLabel", sizeLabel);
}

void Popup_ControlsLayout::OnStart() {
    Dorvek::UiShowHide::ShowAll(GetNode());
    if (auto* b = doneButton.Get()) Subscribe(b->OnClick(), [this] { Back(); });
    if (auto* b = resetButton.Get())
        Subscribe(b->OnClick(), [this] {
            if (auto* l = layout.Get()) l->ResetLayout();
        });
    if (auto* b = smallerButton.Get()) Subscribe(b->OnClick(), [] { ControlSettings::StepScale(-1); });
    if (auto* b = largerButton.Get()) Subscribe(b->OnClick(), [] { ControlSettings::StepScale(1); });
    Subscribe(ControlSettings::Changed(), [this] { ShowSize(); });
    // Shows the current size straight away, without waiting for a change.
    ShowSize();
    // The text key is the prefix plus the mode's name, so each name NameOf returns needs its own
    // settings_control_ entry in the localization.
    if (auto* label = modeLabel.Get())
        label->SetText(Dorvek::Localization::LocalKit::Get(
            std::string("settings_control_") + ControlSettings::NameOf(ControlSettings::Steering())));
}

void Popup_ControlsLayout::ShowSize() {
    if (auto* l = sizeLabel.Get()) l->SetFormatedText({std::to_string(ControlSettings::ScalePercent())});
}

void Popup_ControlsLayout::Back() {
    Dorvek::GameManager::Back(this);
}

}  // namespace game
