#pragma once
// How a car's upgrade levels become physics: CarsConfig gives each level its figure and its place
// between the weakest and the strongest car (acceleration, speed and handling factors 0..1), and these
// rules turn them into the car controller's tuning. Installed into the engine's car controller at load
// time, so every ICarController::SetUpgrades goes through here.

#include "engine/vehicle/ICarController.h"
#include "engine/vehicle/VehicleTuning.h"
#include "game/records/CarUpgrades.h"

namespace game {

class CarUpgradeMapping {
  public:
    // The game's upgrade record in the engine's terms.
    static engine::CarUpgradeLevels ToLevels(const CarUpgrades& upgrades);
    // The tuning of car `id` with these levels.
    static engine::VehicleTuning Map(int id, const engine::CarUpgradeLevels& levels);
    static engine::VehicleTuning Map(int id, const CarUpgrades& upgrades) {
        return Map(id, ToLevels(upgrades));
    }
    // Applies `upgrades` to a car through its controller.
    static void Apply(engine::ICarController& controller, int id, const CarUpgrades& upgrades) {
        controller.SetUpgrades(id, ToLevels(upgrades));
    }
    // Makes the engine's car controller use Map (done at load time; tests may call it again).
    static void Install();
};

}  // namespace game
