#pragma once
// The car: a RigidBody on the same node, VehicleWheel components below it, and this controller, which
// every physics step reads the driver's inputs, casts the wheels, and pushes the body with suspension,
// tyre, engine, brake, nitro and aerodynamic forces. Handling aids (steering assistance, counter-steering,
// speed-dependent steering angle, anti-roll bars) keep a phone-driven car stable at speed; the behaviour
// preset (Simulation, Racing, Drift, Arcade, Fun) sets their character.
//
// Upgrade levels become a VehicleTuning through the mapper the game installs (SetUpgradeMapper); the
// engine does not know the game's upgrade curves.

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/physics/Collision.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/vehicle/Drivetrain.h"
#include "engine/vehicle/ICarController.h"
#include "engine/vehicle/VehicleTuning.h"

namespace engine {

class RigidBody;
class VehicleWheel;

struct ResetPoint {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

class CarController : public Component, public ICarController {
  public:
    using UpgradeMapper = std::function<VehicleTuning(int id, const CarUpgradeLevels& levels)>;
    // Installed by the game; without one SetUpgrades keeps the current tuning and logs once.
    static void SetUpgradeMapper(UpgradeMapper mapper);
    static bool HasUpgradeMapper();

    // Where ResetToLastPosition puts this car: the last safe place it stood on its wheels, which the
    // game records for every car driven here (LocalCarDuties). Each car has its own, so cars driven
    // side by side never send each other to where another was.
    const std::optional<ResetPoint>& LastResetPoint() const { return resetPoint_; }
    void SetResetPoint(const glm::vec3& position, const glm::quat& rotation);
    void ClearResetPoint() { resetPoint_.reset(); }

    // ICarController.
    float Throttle() const override { return throttle_; }
    void SetThrottle(float v) override;
    float Brake() const override { return brake_; }
    void SetBrake(float v) override;
    float Steer() const override { return steer_; }
    void SetSteer(float v) override;
    float Boost() const override { return boost_; }
    void SetBoost(float v) override;
    float HandBrake() const override { return handBrake_; }
    void SetHandBrake(float v) override;
    float Clutch() const override { return clutch_; }
    void SetClutch(float v) override;
    int MovingDirection() const override { return direction_; }
    void SetMovingDirection(int d) override { direction_ = d < 0 ? -1 : 1; }
    bool HeadLight() const override { return mainBeam_ || lowBeam_; }
    void SetHeadLight(bool on) override { mainBeam_ = on; }
    bool CanControl() const override { return canControl_; }
    void SetCanControl(bool can) override { canControl_ = can; }
    void SetExternalController(bool external) override { external_ = external; }
    float Speed() const override;
    float Nitros() const override { return nitroTank_ / 100.0f; }
    void SetUpgrades(int id, const CarUpgradeLevels& upgrades) override;
    void Transport(const glm::vec3& position, const glm::quat& rotation) override;
    void ResetToLastPosition() override;
    // Where a Transport queued for the next physics step puts the car, if one is queued.
    const std::optional<ResetPoint>& PendingTransport() const { return pendingTransport_; }

    // Beyond the interface.
    bool ExternalController() const { return external_; }
    bool IsLocallyDriven() const { return canControl_ && !external_; }
    void SetLowBeam(bool on) { lowBeam_ = on; }
    const VehicleTuning& Tuning() const { return tuning_; }
    // The wheels' angle at full lock at this speed (it narrows as the car goes faster), and the
    // radius of the circle that angle draws when the tyres do not slide.
    float MaxSteerAngleDegrees(float speedKmh) const;
    float TightestTurnRadius(float speedKmh) const;
    // The sideways acceleration (m/s^2) the tyres hold at their best slip angle on a level road.
    float CorneringGrip() const;
    void ApplyTuning(const VehicleTuning& tuning);
    int BehaviourIndex() const { return behaviour_; }
    void SetBehaviour(int index);
    const BehaviourPreset& Behaviour() const { return BehaviourPresets::Get(behaviour_); }
    const Drivetrain& Powertrain() const { return drivetrain_; }
    float EngineRpm() const { return drivetrain_.Rpm(); }
    // Signed angle from the car's heading to its horizontal velocity, radians (right is positive);
    // 0 when nearly still.
    float DriftAngleRadians() const { return driftAngleRad_; }
    bool IsDrifting() const { return drifting_; }
    // Half or more of the wheels touch the ground; airborne: none does.
    bool IsGrounded() const {
        return groundedWheels_ * 2 >= static_cast<int>(wheels_.size()) && groundedWheels_ > 0;
    }
    bool IsAirborne() const { return groundedWheels_ == 0; }
    int GroundedWheels() const { return groundedWheels_; }
    bool NitroActive() const { return nitroActive_; }
    // Exhaust flames burn for this step (only with the flame option).
    bool ExhaustFlameActive() const { return flameActive_; }
    float ForwardSpeedKmh() const { return forwardSpeedMps_ * 3.6f; }
    RigidBody* Body() const;
    const std::vector<VehicleWheel*>& Wheels() const { return wheels_; }
    // Gathers the wheels below this node again (after wheels were added or removed).
    void CollectWheels();

    // Collisions at or above this strength (newtons: impulse over the step) count as crashes.
    float minCollisionForce = 30000.0f;
    // Raised for each crash (not for the ball: it makes its own sound).
    Event<const Collision&> OnCrash;
    // Raised after the controller's work of each physics step.
    Event<> OnStepDone;

    void OnCreate() override;
    void OnStart() override;
    void OnFixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  private:
    void RebuildEngine();
    void RollFromSideHit(const glm::vec3& impulse);
    void DoTransport();
    // One physics step of driving, in the order below. StepState carries what the steps share.
    struct StepState {
        float dt = 0.0f;  // seconds
        glm::vec3 up{0.0f}, forward{0.0f}, right{0.0f};
        glm::vec3 velocity{0.0f};            // metres per second
        glm::vec3 horizontalVelocity{0.0f};  // metres per second, across the car's up
        float drive = 0.0f, braking = 0.0f;  // pedal shares after the reverse logic
        float steerInput = 0.0f, handbrakeInput = 0.0f, boostInput = 0.0f, clutchInput = 0.0f;
        bool handbrakeOn = false;
        bool forwardMotion = false;  // moving forward faster than 3 m/s
        float steerAngleDeg = 0.0f;
        int poweredWheels = 0;
        float wheelTorqueNm = 0.0f;  // engine torque at the wheels, all powered wheels together
    };
    void Drive(float dt);
    void BeginStep(StepState& step);
    void ReadPedals(StepState& step);
    void UpdateSteering(StepState& step);
    void UpdatePowertrain(StepState& step);
    void UpdateNitro(const StepState& step);
    void CastSuspension(const StepState& step);
    void ApplyAntiRollBars();
    void ApplyTyreForces(const StepState& step);
    void ApplyAirForces(const StepState& step);
    void ApplyDrivingAids(const StepState& step);
    bool IsPowered(const VehicleWheel& wheel) const;

    float throttle_ = 0.0f, brake_ = 0.0f, steer_ = 0.0f, boost_ = 0.0f, handBrake_ = 0.0f, clutch_ = 0.0f;
    int direction_ = 1;
    bool mainBeam_ = false, lowBeam_ = false;
    bool canControl_ = true;
    bool external_ = false;
    VehicleTuning tuning_;
    int behaviour_ = BehaviourPresets::Racing;
    Drivetrain drivetrain_;
    float dragCoefficient_ = 0.3f;  // N per (m/s)^2, rebuilt with the engine
    float nitroTank_ = 100.0f;
    bool nitroActive_ = false;
    bool flameActive_ = false;
    float turboSpool_ = 0.0f;
    float steerSmoothed_ = 0.0f;
    float driftAngleRad_ = 0.0f;
    bool drifting_ = false;
    int groundedWheels_ = 0;
    float forwardSpeedMps_ = 0.0f;
    std::optional<ResetPoint> pendingTransport_;
    std::optional<ResetPoint> resetPoint_;
    std::vector<VehicleWheel*> wheels_;
    std::vector<Handle<Component>> wheelHandles_;
    bool engineBuilt_ = false;
    float wheelbase_ = 2.6f;
    float massScale_ = 1.0f;   // engine torque for this car's weight
    float brakeScale_ = 1.0f;  // brake torque for its weight and wheels
};

}  // namespace engine
