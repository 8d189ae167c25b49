#pragma once
// The seam between the game and a car's physics: what the game may ask of any car, whether a player, the
// network or the garage drives it. Inputs set here take effect in the next physics step.

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

// A car's upgrade levels and option flags as the game stores them (the same field meanings and flag
// values as the game's upgrade record: the five low option bits are the drive modes).
struct CarUpgradeLevels {
    int acceleration = 0;
    int handling = 0;
    int speed = 0;
    int brake = 0;
    int nitros = 0;
    std::uint16_t options = 0;
    std::uint16_t driveMode = 0;
};

class ICarController {
  public:
    virtual ~ICarController() = default;

    // Driver inputs: Throttle, Brake, HandBrake, Clutch and Boost 0..1, Steer -1 (left) .. 1 (right).
    virtual float Throttle() const = 0;
    virtual void SetThrottle(float value) = 0;
    virtual float Brake() const = 0;
    virtual void SetBrake(float value) = 0;
    virtual float Steer() const = 0;
    virtual void SetSteer(float value) = 0;
    virtual float Boost() const = 0;
    virtual void SetBoost(float value) = 0;
    virtual float HandBrake() const = 0;
    virtual void SetHandBrake(float value) = 0;
    virtual float Clutch() const = 0;
    virtual void SetClutch(float value) = 0;
    // The gear direction: 1 forward, -1 reverse.
    virtual int MovingDirection() const = 0;
    virtual void SetMovingDirection(int direction) = 0;
    // Set switches the main beam; reads true while either beam is on.
    virtual bool HeadLight() const = 0;
    virtual void SetHeadLight(bool on) = 0;
    // Whether the car is driven at all (takes input and drives itself); parked cars hold their brakes.
    virtual bool CanControl() const = 0;
    virtual void SetCanControl(bool can) = 0;
    // True for cars steered from the network: they keep no local statistics, no vibration, no reset point.
    virtual void SetExternalController(bool external) = 0;
    // Current speed of the body, km/h.
    virtual float Speed() const = 0;
    // Remaining nitro, 0..1 (the tank holds 0..100).
    virtual float Nitros() const = 0;
    // Turns upgrade levels of car `id` into physics parameters.
    virtual void SetUpgrades(int id, const CarUpgradeLevels& upgrades) = 0;
    // Queues a teleport that the next physics step performs instead of driving.
    virtual void Transport(const glm::vec3& position, const glm::quat& rotation) = 0;
    // Transports the car to the last recorded reset point (its own where it has one).
    virtual void ResetToLastPosition() = 0;
};

}  // namespace engine
