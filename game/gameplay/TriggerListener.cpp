/*
 * Registers the component whose inline handlers pass trigger reports to subscribers.
 */
#include "game/gameplay/TriggerListener.h"

#include "engine/scene/ComponentRegistry.h"

namespace game {

DORVEK_COMPONENT(TriggerListener);

}  // namespace game
