#include "game/menus/Popup_ControlsLayout.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "framework/GameManager.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/LocalText.h"
#include "framework/ui/UiShowHide.h"
#include "game/gameplay/UiDrivingLayout.h"
#include "game/menus/ControlSettings.h"
#include "game/menus/TemplateRefs.h"

namespace game {

DORVEK_COMPONENT(Popup_ControlsLayout);

void Popup_ControlsLayout::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "doneButton", doneButton);
    LinkRef(f, linker, "resetButton", resetButton);
    LinkRef(f, linker, "layout", layout);
    LinkRef(f, linker, "modeLabel", modeLabel);
}

void Popup_ControlsLayout::OnStart() {
    Dorvek::UiShowHide::ShowAll(GetNode());
    if (auto* b = doneButton.Get()) Subscribe(b->OnClick(), [this] { Back(); });
    if (auto* b = resetButton.Get())
        Subscribe(b->OnClick(), [this] {
            if (auto* l = layout.Get()) l->ResetLayout();
        });
    if (auto* label = modeLabel.Get())
        label->SetText(Dorvek::Localization::LocalKit::Get(
            std::string("settings_control_") + ControlSettings::NameOf(ControlSettings::Steering())));
}

void Popup_ControlsLayout::Back() {
    Dorvek::GameManager::Back(this);
}

}  // namespace game
