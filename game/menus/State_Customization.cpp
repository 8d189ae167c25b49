/*
 * Connects each menu button to the screen name at the same index; the subclasses supply just the
 * names.
 */
#include "game/menus/State_Customization.h"

#include "engine/assets/TemplateRefs.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "framework/GameManager.h"
#include "framework/ui/UiShowHide.h"
#include "game/garage/Garage.h"

namespace game {

DORVEK_COMPONENT(State_Customization);
DORVEK_COMPONENT(State_Custom_Body);

void CustomizationMenu::OnStart() {
    Dorvek::UiShowHide::ShowAll(GetNode());
    Garage::SetCamera("MainMenu");
    Garage::SetHeadLights(true);
    const auto screens = Screens();
    // Stops at the shorter of the two lists: three buttons with two screens leave the third
    // without an action. The name is copied into the callback because `screens` is a local.
    for (std::size_t i = 0; i < buttons.size() && i < screens.size(); ++i)
        if (engine::Button* b = buttons[i].Get())
            Subscribe(b->OnClick(), [screen = screens[i]] { Dorvek::GameManager::OpenState(screen, false); });
}

void CustomizationMenu::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRefs(f, linker, "buttons", buttons);
}

}  // namespace game
