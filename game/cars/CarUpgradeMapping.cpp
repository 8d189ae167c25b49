/*
 * Translates a car's upgrade levels into the tuning its controller drives with. ToLevels copies
 * the game's record into the engine's form, and Map looks up factors and figures for that car and
 * blends each setting between a weak and a strong end. Install hands Map to the controller class
 * during static initialisation.
 */
#include "game/cars/CarUpgradeMapping.h"

#include <algorithm>

#include "engine/vehicle/CarController.h"
#include "game/records/CarsConfig.h"

namespace game {

engine::CarUpgradeLevels CarUpgradeMapping::ToLevels(const CarUpgrades& u) {
    engine::CarUpgradeLevels l;
    l.acceleration = u.acceleration;
    l.handling = u.handling;
    l.speed = u.speed;
    l.brake = u.brake;
    l.nitros = u.nitros;
    // The options are narrowed to 16 bits, so a flag above bit 15 would be lost here.
    l.options = static_cast<std::uint16_t>(u.options);
    l.driveMode = static_cast<std::uint16_t>(u.driveMode);
    return l;
}

engine::VehicleTuning CarUpgradeMapping::Map(int id, const engine::CarUpgradeLevels& l) {
    // The clamp keeps every blend below inside its range: a factor of 0.5 gives 150 + 925 = 1075
    // Nm of torque, and one above 1 still stops at 2000.
    const float fA = std::clamp(CarsConfig::Factors::GetAcceleration(id, l.acceleration), 0.0f, 1.0f);
    const float fS = std::clamp(CarsConfig::Factors::GetSpeed(id, l.speed), 0.0f, 1.0f);
    const float fH = std::clamp(CarsConfig::Factors::GetHandling(id, l.handling), 0.0f, 1.0f);
    auto has = [&](CarOptions flag) { return (l.options & static_cast<std::uint16_t>(flag)) != 0; };

    engine::VehicleTuning t;
    t.steeringAssistance = true;
    t.gearShiftThreshold = 1.0f;
    t.maxEngineTorqueNm = 150.0f + 1850.0f * fA;
    t.maxSpeedKmh = static_cast<float>(CarsConfig::Values::GetSpeed(id, l.speed));
    t.maxEngineRpm = 7000.0f + 1000.0f * fS;
    t.maxTorqueRpm = 4500.0f + 2000.0f * fS;
    t.antiRollFrontNpm = t.antiRollRearNpm = 1000.0f + 6500.0f * fH;
    t.steeringAssistLinear = t.steeringAssistAngular = 0.1f + 0.9f * fH;
    // Runs against the other handling settings: better handling lowers it, from 1 down to 0.01.
    t.counterSteering = 1.0f - 0.99f * fH;
    t.highSpeedSteerAngleDeg = 3.0f + 4.0f * fH;
    t.highSpeedSteerAngleAtKmh = 100.0f + 200.0f * fH;
    t.forwardFriction = {0.4f - 0.2f * fH, 1.0f + fH, 0.8f + 1.2f * fH, 0.75f + 1.25f * fH, 1.0f};
    t.sidewaysFriction = {0.2f + 0.05f * fH, 1.0f + fH, 0.5f + 1.5f * fH, 0.5f + 1.5f * fH, 1.0f};
    t.brakeTorqueNm = static_cast<float>(CarsConfig::Values::GetBrake(id, l.brake));
    t.useNitros = has(CarOptions::Nitros);
    t.useTurbo = has(CarOptions::Turbo);
    t.useExhaustFlame = has(CarOptions::ExhaustFlame);
    // The figures are percentages, so 25 becomes 0.25 a second; casting before dividing keeps the
    // fraction.
    t.nitroConsumptionPerSecond =
        static_cast<float>(CarsConfig::Values::GetNosConsumption(id, l.nitros)) / 100.0f;
    t.nitroRefillPerSecond = static_cast<float>(CarsConfig::Values::GetNosRegenerate(id, l.nitros)) / 100.0f;
    return t;
}

void CarUpgradeMapping::Install() {
    engine::CarController::SetUpgradeMapper(
        [](int id, const engine::CarUpgradeLevels& l) { return Map(id, l); });
}

namespace {
// Load time: every car built after this maps its upgrades with the game's configuration.
[[maybe_unused]] const bool installed = [] {
    CarUpgradeMapping::Install();
    return true;
}();
}  // namespace

}  // namespace game
