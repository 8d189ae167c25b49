#include "game/menus/State_Main.h"

#include "engine/scene/ComponentRegistry.h"
#include "framework/ui/UiShowHide.h"

namespace game {

DORVEK_COMPONENT(State_Main);

void State_Main::OnStart() {
    Dorvek::UiShowHide::ShowAll(GetNode());
}

}  // namespace game
