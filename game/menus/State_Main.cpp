#include "game/menus/State_Main.h"

#include "engine/scene/ComponentRegistry.h"

namespace game {

DORVEK_COMPONENT(State_Main);

}  // namespace game
