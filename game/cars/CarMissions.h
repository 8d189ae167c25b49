#pragma once
// Marks a node as a car for the mission objects (they look for it on what touches them).

#include "engine/scene/Component.h"

namespace game {

class CarMissions : public engine::Component {};

}  // namespace game
