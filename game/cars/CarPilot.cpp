/*
 * Registers the driver figure, which adds nothing to its base class.
 */
#include "game/cars/CarPilot.h"

#include "engine/scene/ComponentRegistry.h"

namespace game {

DORVEK_COMPONENT(CarPilot);

}  // namespace game
