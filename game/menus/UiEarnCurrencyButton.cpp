#include "game/menus/UiEarnCurrencyButton.h"

#include <string>
#include <typeindex>

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "framework/GameManager.h"
#include "framework/GameState.h"

namespace game {

DORVEK_COMPONENT(UiEarnCurrencyButton);

void UiEarnCurrencyButton::OnStart() {
    auto* state = GetNode().GetComponentInParent<Dorvek::GameState>();
    const std::string* name =
        state ? engine::ComponentRegistry::NameOf(std::type_index(typeid(*state))) : nullptr;
    if (name && *name == kTargetState) {
        GetNode().SetActive(false);
        return;
    }
    engine::Button* b = GetNode().GetComponent<engine::Button>();
    if (!b) {
        engine::Log::Error("[Menus] a currency chip's \"+\" has no button: " + GetNode().Name());
        return;
    }
    Subscribe(b->OnClick(), [] { Dorvek::GameManager::OpenState(kTargetState, false); });
}

}  // namespace game
