/*
 * Registers the marker component, which has no state or behaviour of its own.
 */
#include "game/cars/CarMissions.h"

#include "engine/scene/ComponentRegistry.h"

namespace game {

DORVEK_COMPONENT(CarMissions);

}  // namespace game
