/*
 * Decides at start, from the GameState above its node, whether to hide itself or to open
 * State_Games on a click.
 */
#include "game/menus/UiEarnCurrencyButton.h"

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "framework/GameManager.h"
#include "framework/GameState.h"
#include "game/menus/State_Games.h"

namespace game {

DORVEK_COMPONENT(UiEarnCurrencyButton);

void UiEarnCurrencyButton::OnStart() {
    // Hidden on the game selection only, not on a screen merely opened over it.
    if (dynamic_cast<State_Games*>(GetNode().GetComponentInParent<Dorvek::GameState>())) {
        // Returning here leaves the hidden node without a click handler.
        GetNode().SetActive(false);
        return;
    }
    engine::Button* b = GetNode().GetComponent<engine::Button>();
    if (!b) {
        // The component stays in place without a button; the log names the node so that the layout
        // can be corrected.
        engine::Log::Error("[Menus] a currency chip's \"+\" has no button: " + GetNode().Name());
        return;
    }
    Subscribe(b->OnClick(), [] { Dorvek::GameManager::OpenState<State_Games>(false); });
}

}  // namespace game
