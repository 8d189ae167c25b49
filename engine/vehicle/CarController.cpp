#include "engine/vehicle/CarController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/VehicleWheel.h"

namespace engine {

DORVEK_COMPONENT(CarController);

namespace {

constexpr float kGravity = 9.81f;
constexpr float kTwoPi = 6.28318530718f;
constexpr float kMaxReverseKmh = 40.0f;
constexpr float kRollingResistance = 0.012f;
constexpr float kNitroAcceleration = 4.5f;  // m/s^2 at full boost
constexpr float kNitroSpeedBonus = 1.2f;    // nitro may push past the top speed by this factor
constexpr float kHandbrakeTorqueNm = 3500.0f;
constexpr float kSteerRatePerSecond = 5.0f;
// Tyre forces act this share of the way from the contact patch up to the centre of mass: the body
// should lean a few degrees in a hard corner and squat and dive under the pedals, but never roll over
// on flat ground.
constexpr float kForceLift = 0.25f;
// The most load, as a multiple of a wheel's share of the car's weight, that a tyre turns into grip.
constexpr float kMostGripLoad = 2.0f;
// A hit across the car rolls it as if it struck this far above the centre of mass (metres); the part
// of its impulse below the car's mass times the grace speed does not roll it.
constexpr float kSideHitLever = 1.0f;
constexpr float kSideHitGraceMps = 4.5f;
// Traction control keeps a driven tyre just short of its peak, where a little more would spin it.
constexpr float kTractionControlShare = 0.9f;
// The car the tuning's brake torque is sized for. Brakes are fitted to their car: a heavier car on
// bigger wheels carries stronger ones, so one brake figure stops every car of the line-up alike.
constexpr float kReferenceMassKg = 1300.0f;
constexpr float kReferenceWheelRadius = 0.34f;

// How much of a friction curve's value a tyre holds, as a multiple of its load. The handling upgrades
// double the curves' values, but no road tyre holds two g: the peak grip grows with the peak value's
// cube root (a peak of 1 holds 1 g, one of 2 about 1.25 g), and the whole curve is scaled with it.
float GripScale(const WheelFrictionCurve& curve) {
    return curve.extremumValue > 0.0f ? std::cbrt(curve.extremumValue) / curve.extremumValue : 0.0f;
}

CarController::UpgradeMapper& Mapper() {
    static CarController::UpgradeMapper m;
    return m;
}
bool& MissingMapperLogged() {
    static bool logged = false;
    return logged;
}

// Speeds: the car works in metres per second; tunings and readouts speak km/h.
constexpr float kKmhPerMetrePerSecond = 3.6f;
float MetresPerSecond(float kmh) {
    return kmh / kKmhPerMetrePerSecond;
}
float KilometresPerHour(float metresPerSecond) {
    return metresPerSecond * kKmhPerMetrePerSecond;
}

bool IsFinite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The finite test comes first because std::clamp lets a NaN through. Infinity also becomes 0 here,
// not 1.
float Clamp01(float v) {
    return std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f);
}
float Sign(float v) {
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// Mass that a force along `dir` at `point` meets, from the body's mass and inertia.
float EffectiveMass(const RigidBody& rb, const glm::vec3& point, const glm::vec3& dir) {
    glm::vec3 r = point - rb.WorldCenterOfMass();
    glm::vec3 rc = glm::cross(r, dir);
    // A push off the centre of mass also turns the body, so the point gives way more easily and
    // the effective mass falls below the real one. A push straight through the centre makes rc
    // zero and meets the full mass.
    float inv = rb.InverseMass() + glm::dot(rc, rb.InverseInertiaWorld() * rc);
    return inv > 1e-9f ? 1.0f / inv : 0.0f;
}

}  // namespace

void CarController::SetUpgradeMapper(UpgradeMapper mapper) {
    Mapper() = std::move(mapper);
}
bool CarController::HasUpgradeMapper() {
    return static_cast<bool>(Mapper());
}
void CarController::SetResetPoint(const glm::vec3& p, const glm::quat& r) {
    if (!IsFinite(p)) return;
    resetPoint_ = ResetPoint{p, r};
}

void CarController::SetThrottle(float v) {
    throttle_ = Clamp01(v);
}
void CarController::SetBrake(float v) {
    brake_ = Clamp01(v);
}
void CarController::SetSteer(float v) {
    steer_ = std::clamp(std::isfinite(v) ? v : 0.0f, -1.0f, 1.0f);
}
void CarController::SetBoost(float v) {
    boost_ = Clamp01(v);
}
void CarController::SetHandBrake(float v) {
    handBrake_ = Clamp01(v);
}
void CarController::SetClutch(float v) {
    clutch_ = Clamp01(v);
}

// The length of the whole velocity, so it is never negative and includes falling. The driving code
// uses the signed forwardSpeedMps_ instead.
float CarController::Speed() const {
    RigidBody* rb = Body();
    return rb ? KilometresPerHour(glm::length(rb->Velocity())) : 0.0f;
}

RigidBody* CarController::Body() const {
    return GetNode().GetComponent<RigidBody>();
}

// wheels_ holds raw pointers and wheelHandles_ a handle to each of the same wheels. OnFixedUpdate
// tests the handles before a step touches the pointers, so the two lists must be filled together.
void CarController::CollectWheels() {
    wheels_ = GetNode().GetComponentsInChildren<VehicleWheel>(true);
    wheelHandles_.clear();
    for (auto* w : wheels_) wheelHandles_.push_back(HandleOf<Component>(w));
    float frontZ = 0.0f, rearZ = 0.0f;
    int nf = 0, nr = 0;
    auto& t = GetTransform();
    for (auto* w : wheels_) {
        float z = t.InverseTransformPoint(w->GetTransform().Position()).z;
        if (w->front)
            frontZ += z, ++nf;
        else
            rearZ += z, ++nr;
    }
    // Front wheels at z = 1.35 and rear ones at -1.35 give 2.7 m. The floor of 0.5 keeps the yaw
    // aid's division by the wheelbase sound, and with an axle missing the former value stays.
    if (nf > 0 && nr > 0)
        wheelbase_ = std::max(0.5f, frontZ / static_cast<float>(nf) - rearZ / static_cast<float>(nr));
}

void CarController::OnCreate() {
    CollectWheels();
    RebuildEngine();
}

// Done again because wheels, the body's mass or the tuning may have changed since OnCreate.
void CarController::OnStart() {
    CollectWheels();
    RebuildEngine();
}

// The drivetrain, the drag and the wheels' friction curves hold values worked out from the tuning,
// so storing it alone would change little until the rebuild.
void CarController::ApplyTuning(const VehicleTuning& tuning) {
    tuning_ = tuning;
    if (!tuning_.useNitros) nitroActive_ = false;
    RebuildEngine();
}

void CarController::SetBehaviour(int index) {
    if (index < 0 || index >= BehaviourPresets::Count) return;
    behaviour_ = index;
    RebuildEngine();
}

void CarController::RebuildEngine() {
    RigidBody* rb = Body();
    float mass = rb ? rb->Mass() : 1300.0f;
    float radius = 0.34f;
    if (!wheels_.empty()) {
        radius = 0.0f;
        for (auto* w : wheels_) radius += w->radius;
        radius /= static_cast<float>(wheels_.size());
    }
    const BehaviourPreset& p = Behaviour();
    float driveShare = p.driveWheels == DriveWheels::AllWheels ? 1.0f : 0.5f;
    float traction = mass * kGravity * tuning_.forwardFriction.extremumValue *
                     GripScale(tuning_.forwardFriction) * driveShare;
    // Engines are sized to their car like the brakes, so a figure pulls a heavy car as it pulls a light one.
    massScale_ = mass / kReferenceMassKg;
    brakeScale_ = massScale_ * radius / kReferenceWheelRadius;
    drivetrain_.Rebuild(tuning_.maxEngineTorqueNm * p.torqueScale * massScale_, tuning_.maxEngineRpm,
                        tuning_.maxTorqueRpm, tuning_.maxSpeedKmh, radius, traction,
                        tuning_.gearShiftThreshold);
    // Air drag takes a fixed share of the pull left at the top speed: every car gets there, and a
    // stronger engine gets there sooner.
    float topSpeedMps = std::max(1.0f, MetresPerSecond(tuning_.maxSpeedKmh));
    float rolling = kRollingResistance * mass * kGravity;
    float pull = drivetrain_.TopGearForce(radius);
    dragCoefficient_ = std::max(0.0f, 0.4f * pull - rolling) / (topSpeedMps * topSpeedMps);
    for (auto* w : wheels_) {
        w->forwardFriction = tuning_.forwardFriction;
        w->sidewaysFriction = tuning_.sidewaysFriction;
    }
    engineBuilt_ = true;
}

void CarController::SetUpgrades(int id, const CarUpgradeLevels& upgrades) {
    if (Mapper()) {
        ApplyTuning(Mapper()(id, upgrades));
    } else if (!MissingMapperLogged()) {
        MissingMapperLogged() = true;
        Log::Warning("[Vehicle] No upgrade mapper installed; upgrades keep the current tuning");
    }
    // Drive modes: only a single flag picks a preset; none or several keep the current one.
    if ((upgrades.options & 31u) == 0) return;
    // A sum of flags such as 4 + 1 = 5 matches no case. SetBehaviour rebuilds the engine after the
    // mapper's tuning is stored, so the preset's torque scale acts on the new tuning.
    switch (upgrades.driveMode) {
        case 16:
            SetBehaviour(BehaviourPresets::Simulation);
            break;
        case 4:
            SetBehaviour(BehaviourPresets::Racing);
            break;
        case 8:
            SetBehaviour(BehaviourPresets::Drift);
            break;
        case 1:
            SetBehaviour(BehaviourPresets::Arcade);
            break;
        case 2:
            SetBehaviour(BehaviourPresets::Fun);
            break;
        default:
            break;
    }
}

void CarController::Transport(const glm::vec3& position, const glm::quat& rotation) {
    // Positions may come from the network: a non-finite one is dropped rather than wreck the world.
    if (!IsFinite(position)) {
        Log::Error("[Vehicle] Transport to a non-finite position ignored");
        return;
    }
    // Only queued: the body moves in the next fixed step, in place of that step's driving. A
    // second call before then replaces the first.
    pendingTransport_ = ResetPoint{position, rotation};
}

void CarController::ResetToLastPosition() {
    if (const auto& p = resetPoint_) {
        Transport(p->position, p->rotation);
        return;
    }
    // Nothing recorded yet: put the car back on its wheels where it is, facing the way it faced.
    auto& t = GetTransform();
    glm::vec3 f = t.Forward();
    f.y = 0.0f;
    float yaw = glm::length(f) > 1e-4f ? std::atan2(f.x, f.z) : 0.0f;
    Transport(t.Position() + glm::vec3(0, 1.0f, 0), glm::angleAxis(yaw, glm::vec3(0, 1, 0)));
}

void CarController::DoTransport() {
    RigidBody* rb = Body();
    ResetPoint target = *pendingTransport_;
    pendingTransport_.reset();
    glm::quat r = target.rotation;
    float len2 = glm::dot(r, r);
    // A rotation too short to normalise (or not a number) means "upright".
    if (!(len2 > 1e-30f) || !std::isfinite(len2))
        r = glm::quat(1, 0, 0, 0);
    else
        r = r / std::sqrt(len2);
    rb->SetVelocity(glm::vec3(0.0f));
    rb->SetAngularVelocityRadians(glm::vec3(0.0f));
    rb->Teleport(target.position, r);
    rb->ResetInertiaTensor();
    for (auto* w : wheels_) {
        w->motorTorque_ = 0.0f;
        w->brakeTorque_ = 0.0f;
        w->rpm_ = 0.0f;
        w->grounded_ = false;
        w->compression_ = w->lastCompression_ = 0.0f;
        w->slipping_ = false;
    }
    steerSmoothed_ = 0.0f;
    GetTransform().SetPositionAndRotation(target.position, r);
}

void CarController::OnFixedUpdate() {
    RigidBody* rb = Body();
    if (!rb || rb->Type() != BodyType::Dynamic) return;
    // Wheels may have been destroyed with their nodes since we last looked.
    for (auto& h : wheelHandles_)
        if (!h) {
            CollectWheels();
            break;
        }
    if (!engineBuilt_) RebuildEngine();
    if (pendingTransport_) {
        DoTransport();
    } else {
        // Forces are worked out only in steps without a transport, so none from the old place act
        // on the moved car. OnStepDone fires in both cases.
        Drive(Time::FixedDeltaTime());
    }
    OnStepDone.Invoke("[Vehicle] OnStepDone");
}

// The order matters. Steering finds the drift angle and forwardMotion that later stages read; the
// suspension sets the loads, the anti-roll bars shift them, and only then do the tyres use them.
// The powertrain runs before the new ray casts, so it sees grounding and slip from the previous
// step.
void CarController::Drive(float dt) {
    StepState step;
    step.dt = dt;
    BeginStep(step);
    ReadPedals(step);
    UpdateSteering(step);
    UpdatePowertrain(step);
    UpdateNitro(step);
    CastSuspension(step);
    ApplyAntiRollBars();
    ApplyTyreForces(step);
    ApplyAirForces(step);
    ApplyDrivingAids(step);
    drifting_ = IsGrounded() && step.forwardMotion && forwardSpeedMps_ > MetresPerSecond(20.0f) &&
                std::abs(driftAngleRad_) > glm::radians(10.0f) &&
                std::abs(driftAngleRad_) < glm::radians(100.0f);
}

void CarController::BeginStep(StepState& step) {
    RigidBody& rb = *Body();
    auto& t = GetTransform();
    step.up = t.Up();
    step.forward = t.Forward();
    step.right = t.Right();
    step.velocity = rb.Velocity();
    // Horizontal here means in the car's own plane, not the world's: on a slope the climbing speed
    // stays in, and only motion along the car's up axis is removed.
    step.horizontalVelocity = step.velocity - step.up * glm::dot(step.velocity, step.up);
    forwardSpeedMps_ = glm::dot(step.velocity, step.forward);
}

void CarController::ReadPedals(StepState& step) {
    // A parked car (no control) holds its brakes.
    float throttleIn = 0.0f, brakeIn = 1.0f;
    step.steerInput = 0.0f, step.handbrakeInput = 1.0f, step.boostInput = 0.0f, step.clutchInput = 0.0f;
    if (canControl_) {
        throttleIn = throttle_, brakeIn = brake_, step.steerInput = steer_, step.handbrakeInput = handBrake_;
        step.boostInput = boost_;
        step.clutchInput = clutch_;
        // With external_ set, direction_ is left as it is. Otherwise a car rolling at 0.8 m/s with
        // the brake at 1 and no throttle flips to -1, and in this same step the brake pedal
        // already counts as drive.
        if (!external_) {
            // The brake pedal becomes reverse once the car has stopped, and the throttle forward again.
            bool stopped = glm::length(step.horizontalVelocity) < 1.0f;
            if (direction_ == 1 && brakeIn > 0.1f && throttleIn < 0.1f && stopped)
                direction_ = -1;
            else if (direction_ == -1 && throttleIn > 0.1f && forwardSpeedMps_ > -0.5f)
                direction_ = 1;
        }
    }
    step.drive = direction_ == 1 ? throttleIn : brakeIn;
    step.braking = direction_ == 1 ? brakeIn : throttleIn;
    // Needed for a parked car left in reverse: its held brake of 1 would otherwise have become
    // full drive in the swap above.
    if (!canControl_) step.drive = 0.0f, step.braking = 1.0f;
    step.handbrakeOn = canControl_ ? step.handbrakeInput > 0.1f : true;
}

// A straight blend from the preset's low-speed angle to the tuning's high-speed one, constant
// beyond that speed. From 40 degrees down to 10 at 100 km/h, 50 km/h gives 25.
float CarController::MaxSteerAngleDegrees(float speedKmh) const {
    const BehaviourPreset& preset = Behaviour();
    const float speedT = std::clamp(speedKmh / std::max(1.0f, tuning_.highSpeedSteerAngleAtKmh), 0.0f, 1.0f);
    return preset.lowSpeedSteerAngleDeg +
           (tuning_.highSpeedSteerAngleDeg - preset.lowSpeedSteerAngleDeg) * speedT;
}

float CarController::CorneringGrip() const {
    return tuning_.sidewaysFriction.extremumValue * GripScale(tuning_.sidewaysFriction) * kGravity;
}

float CarController::TightestTurnRadius(float speedKmh) const {
    // At least one degree, so the tangent is never zero. A wheelbase of 2.7 m at 30 degrees gives
    // 2.7 / 0.577, about 4.7 m.
    const float angle = std::max(1.0f, MaxSteerAngleDegrees(speedKmh));
    return wheelbase_ / std::tan(glm::radians(angle));
}

void CarController::UpdateSteering(StepState& step) {
    // The angle narrows with speed; a sliding car steers into the slide by itself.
    const BehaviourPreset& preset = Behaviour();
    const glm::vec3& hv = step.horizontalVelocity;
    float hSpeedMps = glm::length(hv);
    // Positive when the car moves towards its own right. Below 2 m/s the direction of travel is
    // too unsteady to use, so the angle is 0.
    driftAngleRad_ =
        hSpeedMps > 2.0f ? std::atan2(glm::dot(hv, step.right), glm::dot(hv, step.forward)) : 0.0f;
    const float maxAngleDeg = MaxSteerAngleDegrees(KilometresPerHour(std::abs(forwardSpeedMps_)));
    float steerTarget = step.steerInput;
    step.forwardMotion = glm::dot(hv, step.forward) > 3.0f;
    if (IsGrounded() && step.forwardMotion && std::abs(driftAngleRad_) > glm::radians(5.0f)) {
        // The slide is measured against the steering lock: 15 degrees of drift with a 30 degree
        // limit gives 0.5. It has the drift's sign, so the front wheels turn towards where the car
        // is really going.
        float slide = std::clamp(glm::degrees(driftAngleRad_) / std::max(1.0f, maxAngleDeg), -1.0f, 1.0f);
        steerTarget += slide * tuning_.counterSteering * preset.counterSteeringScale;
    }
    steerTarget = std::clamp(steerTarget, -1.0f, 1.0f);
    // Limits the change per step: at 0.02 s it is 0.1, so the steering goes from centre to full
    // lock in 0.2 s. It works on the -1 to 1 value, before the speed-dependent angle is applied.
    float rate = kSteerRatePerSecond * step.dt;
    steerSmoothed_ += std::clamp(steerTarget - steerSmoothed_, -rate, rate);
    step.steerAngleDeg = steerSmoothed_ * maxAngleDeg;
}

bool CarController::IsPowered(const VehicleWheel& wheel) const {
    switch (Behaviour().driveWheels) {
        case DriveWheels::RearWheels:
            return !wheel.front;
        case DriveWheels::FrontWheels:
            return wheel.front;
        default:
            return true;
    }
}

void CarController::UpdatePowertrain(StepState& step) {
    const float dt = step.dt;
    bool slipping = false;
    float radiusSum = 0.0f;
    step.poweredWheels = 0;
    for (auto* w : wheels_) {
        radiusSum += w->radius;
        if (IsPowered(*w)) {
            ++step.poweredWheels;
            slipping = slipping || (w->slipping_ && w->grounded_);
        }
    }
    float meanRadius = wheels_.empty() ? 0.34f : radiusSum / static_cast<float>(wheels_.size());
    // Taken from road speed, not from the wheels' own rpm_, so wheelspin does not feed back
    // through it. 20 m/s on a 0.34 m wheel is about 562 rpm.
    float wheelRpm = std::abs(forwardSpeedMps_) / (kTwoPi * meanRadius) * 60.0f;
    bool airborneNow = groundedWheels_ == 0 && !wheels_.empty();
    drivetrain_.Step(wheelRpm, step.drive * (1.0f - step.clutchInput), slipping || airborneNow, dt);
    float turboTarget =
        tuning_.useTurbo && step.drive > 0.5f && drivetrain_.Rpm() > drivetrain_.MaxRpm() * 0.5f ? 1.0f
                                                                                                 : 0.0f;
    // The spool needs 1 / 1.5, about 0.67 s, to fill and half that to empty. Full spool adds 15%
    // torque.
    turboSpool_ += std::clamp(turboTarget - turboSpool_, -3.0f * dt, 1.5f * dt);
    float torque =
        drivetrain_.WheelTorque(step.drive) * (1.0f - step.clutchInput) * (1.0f + 0.15f * turboSpool_);
    if (direction_ == 1) {
        float topSpeedMps = MetresPerSecond(tuning_.maxSpeedKmh);
        // Torque fades over the last 1% below the top speed instead of cutting out. At a limit of
        // 50 m/s it is full up to 49.5, half at 49.75 and zero from 50; above that the clamp keeps
        // it from turning negative.
        torque *= std::clamp((topSpeedMps - forwardSpeedMps_) / (topSpeedMps * 0.01f), 0.0f, 1.0f);
    } else if (forwardSpeedMps_ < -MetresPerSecond(kMaxReverseKmh)) {
        torque = 0.0f;
    }
    step.wheelTorqueNm = torque;
}

void CarController::UpdateNitro(const StepState& step) {
    // A tank of 100 that burns while boosting and refills while not.
    const float dt = step.dt;
    // Decides only whether nitro burns; the push itself comes in ApplyAirForces. Draining 20 a
    // second at half boost takes 0.2 from the tank in a 0.02 s step.
    nitroActive_ =
        tuning_.useNitros && canControl_ && direction_ == 1 && step.boostInput > 0.1f && nitroTank_ > 0.0f;
    if (nitroActive_)
        nitroTank_ = std::max(0.0f, nitroTank_ - tuning_.nitroConsumptionPerSecond * step.boostInput * dt);
    // Refills only while the boost is let go, so an empty tank held down does not sputter.
    else if (tuning_.useNitros && step.boostInput <= 0.1f)
        nitroTank_ = std::min(100.0f, nitroTank_ + tuning_.nitroRefillPerSecond * dt);
    flameActive_ =
        tuning_.useExhaustFlame && (drivetrain_.ShiftedUp() || nitroActive_ ||
                                    (step.drive < 0.1f && drivetrain_.Rpm() > drivetrain_.MaxRpm() * 0.75f));
}

void CarController::CastSuspension(const StepState& step) {
    // Each wheel casts down; its spring and damper give the load its tyre works with.
    RigidBody& rb = *Body();
    RaycastOptions ray;
    // The wheels stand on what the body would hit: a car passing through others for a moment
    // (its layer ignores theirs) does not ride on them, nor they on it.
    ray.layerMask = ~Layers::Mask(Layers::UI) & Physics::CollisionMask(rb.GetNode().Layer());
    ray.ignoreBody = &rb;
    groundedWheels_ = 0;
    float perWheelMass = rb.Mass() / std::max<float>(1.0f, static_cast<float>(wheels_.size()));
    for (auto* w : wheels_) {
        auto& wt = w->GetTransform();
        float travel = std::max(0.01f, w->suspensionDistance);
        float reach = travel + w->radius;
        RaycastHit hit;
        bool wasGrounded = w->grounded_;
        w->grounded_ = Physics::Raycast(wt.Position(), -step.up, reach, hit, ray);
        if (!w->grounded_) {
            w->compression_ = 0.0f;
            w->suspensionForce_ = 0.0f;
            w->lastCompression_ = 0.0f;
            continue;
        }
        ++groundedWheels_;
        w->hit_ = hit;
        float compression = reach - hit.distance;  // beyond `travel` the wheel sits on its bump stop
        float k = w->springNpm > 0.0f
                      ? w->springNpm
                      : perWheelMass * kGravity / (std::clamp(w->targetPosition, 0.1f, 0.9f) * travel);
        float c = w->damperNsPm > 0.0f ? w->damperNsPm : 2.0f * 0.45f * std::sqrt(k * perWheelMass);
        float compressionSpeed = wasGrounded ? (compression - w->lastCompression_) / step.dt : 0.0f;
        float f = k * compression + c * compressionSpeed;
        if (compression > travel) f += 4.0f * k * (compression - travel);
        w->suspensionForce_ = std::max(0.0f, f);
        w->compression_ = std::min(compression, travel);
        w->lastCompression_ = compression;
    }
}

void CarController::ApplyAntiRollBars() {
    // A wheel more extended than its partner across the axle is pulled down, the other pushed up, so
    // the body leans less.
    auto& t = GetTransform();
    for (int axle = 0; axle < 2; ++axle) {
        VehicleWheel* left = nullptr;
        VehicleWheel* rightWheel = nullptr;
        for (auto* w : wheels_) {
            if (w->front != (axle == 0)) continue;
            float x = t.InverseTransformPoint(w->GetTransform().Position()).x;
            if (x < 0.0f && !left)
                left = w;
            else if (x >= 0.0f && !rightWheel)
                rightWheel = w;
        }
        if (!left || !rightWheel) continue;
        // Extension as a share of travel: 1 hangs free, 0 is fully pressed in. A wheel off the
        // ground counts as 1.
        float travelL =
            left->grounded_ ? 1.0f - left->compression_ / std::max(0.01f, left->suspensionDistance) : 1.0f;
        float travelR = rightWheel->grounded_ ? 1.0f - rightWheel->compression_ /
                                                           std::max(0.01f, rightWheel->suspensionDistance)
                                              : 1.0f;
        float stiffness = axle == 0 ? tuning_.antiRollFrontNpm : tuning_.antiRollRearNpm;
        // With the left at 0.7, the right at 0.3 and a stiffness of 5000, the left load drops by
        // 2000 N and the right gains 2000 N. Only the loads change here; ApplyTyreForces puts them
        // on the body, and they never fall below zero.
        float bar = (travelL - travelR) * stiffness;
        if (left->grounded_) left->suspensionForce_ = std::max(0.0f, left->suspensionForce_ - bar);
        if (rightWheel->grounded_)
            rightWheel->suspensionForce_ = std::max(0.0f, rightWheel->suspensionForce_ + bar);
    }
}

void CarController::ApplyTyreForces(const StepState& step) {
    RigidBody& rb = *Body();
    const BehaviourPreset& preset = Behaviour();
    const float dt = step.dt;
    const glm::vec3& up = step.up;
    const glm::vec3 com = rb.WorldCenterOfMass();
    const int grounded = std::max(1, groundedWheels_);
    const int poweredCount = step.poweredWheels;
    const float staticWheelLoad =
        rb.Mass() * kGravity / static_cast<float>(std::max<std::size_t>(1, wheels_.size()));
    for (auto* w : wheels_) {
        w->steerAngleDeg_ = w->steer ? step.steerAngleDeg : 0.0f;
        bool isPowered = IsPowered(*w);
        float r = std::max(0.05f, w->radius);
        float driveForce =
            isPowered && poweredCount > 0
                ? step.wheelTorqueNm / static_cast<float>(poweredCount) / r * static_cast<float>(direction_)
                : 0.0f;
        bool locked = step.handbrakeOn && w->handbrake;
        if (locked) driveForce = 0.0f;
        w->motorTorque_ = driveForce * r;
        if (!w->grounded_) {
            w->slipping_ = false;
            // A driven wheel in the air spins up with the engine; the others coast down.
            float target =
                isPowered && step.drive > 0.05f
                    ? drivetrain_.Rpm() / (drivetrain_.Ratio(drivetrain_.Gear()) * Drivetrain::FinalDrive)
                    : 0.0f;
            w->rpm_ += (target - w->rpm_) * std::clamp(dt * 2.0f, 0.0f, 1.0f);
            continue;
        }
        const RaycastHit& hit = w->hit_;
        rb.AddForceAtPosition(up * w->suspensionForce_, hit.point);
        float load = w->suspensionForce_;
        // A tyre pressed far beyond its share of the car's weight (a landing, a kerb) grips no harder:
        // the spike would otherwise trip the car over its own wheels.
        const float gripLoad = std::min(load, staticWheelLoad * kMostGripLoad);
        glm::vec3 n = hit.normal;
        glm::vec3 heading =
            w->steer ? glm::angleAxis(glm::radians(step.steerAngleDeg), up) * step.forward : step.forward;
        glm::vec3 wheelFwd = heading - n * glm::dot(heading, n);
        if (glm::length(wheelFwd) < 1e-4f) continue;
        wheelFwd = glm::normalize(wheelFwd);
        glm::vec3 side = glm::normalize(glm::cross(n, wheelFwd));
        glm::vec3 v = rb.PointVelocity(hit.point);
        float vLongMps = glm::dot(v, wheelFwd);
        float vLatMps = glm::dot(v, side);
        float mLong = EffectiveMass(rb, hit.point, wheelFwd) / static_cast<float>(grounded);
        float mLat = EffectiveMass(rb, hit.point, side) / static_cast<float>(grounded);

        // Along the tyre: drive, brakes, engine braking, rolling resistance; never more than stops it.
        float brakeTorque = tuning_.brakeTorqueNm * brakeScale_ * step.braking * (w->front ? 0.3f : 0.2f);
        if (locked) brakeTorque += kHandbrakeTorqueNm;
        if (isPowered && step.drive < 0.05f && step.clutchInput < 0.5f)
            brakeTorque += 0.06f * drivetrain_.MaxTorque() * drivetrain_.Ratio(drivetrain_.Gear()) *
                           Drivetrain::FinalDrive / static_cast<float>(std::max(1, poweredCount));
        w->brakeTorque_ = brakeTorque;
        float resist = brakeTorque / r + kRollingResistance * load;
        float stopping = std::abs(vLongMps) * mLong / dt;
        float fLong = driveForce - Sign(vLongMps) * std::min(resist, stopping);
        const WheelFrictionCurve& fc = w->forwardFriction;
        const float gripScale = GripScale(fc) * fc.stiffness * gripLoad;
        float grip = fc.extremumValue * gripScale;
        const float slideGrip = fc.asymptoteValue * gripScale;
        bool slip = locked && std::abs(vLongMps) > 0.5f;
        if (std::abs(fLong) > grip) {
            bool brakingHard = step.braking > 0.1f && std::abs(driveForce) < 1.0f;
            if (brakingHard && preset.antiLockBrakes && !locked) {
                fLong = Sign(fLong) * grip;
            } else if (!brakingHard && preset.tractionControl) {
                fLong = Sign(fLong) * grip * kTractionControlShare;
            } else {
                slip = true;
                fLong = Sign(fLong) * std::min(std::abs(fLong), slideGrip);
            }
        }
        if (locked) fLong = -Sign(vLongMps) * std::min(slideGrip, stopping);
        w->slipping_ = slip;
        w->forwardSlip_ =
            slip ? fc.asymptoteSlip : (grip > 0.0f ? fc.extremumSlip * std::abs(fLong) / grip : 0.0f);

        // Across the tyre: grip from the slip angle, less for a sliding tyre; never more than stops it.
        float slipAngleRad = std::atan2(std::abs(vLatMps), std::max(std::abs(vLongMps), 1.0f));
        float mu = w->sidewaysFriction.Evaluate(slipAngleRad) * GripScale(w->sidewaysFriction);
        if (!w->front) mu *= preset.rearGripScale;
        if (slip) mu *= locked ? preset.handbrakeSideGrip : preset.slidingSideGrip;
        float fLat = -Sign(vLatMps) * std::min(mu * gripLoad, std::abs(vLatMps) * mLat / dt);
        w->sidewaysSlip_ = slipAngleRad;

        glm::vec3 at = hit.point + up * (glm::dot(com - hit.point, up) * kForceLift);
        rb.AddForceAtPosition(wheelFwd * fLong + side * fLat, at);
        float rpm = vLongMps / (kTwoPi * r) * 60.0f;
        if (slip && isPowered && !locked)
            rpm = Sign(driveForce) *
                  std::max(std::abs(rpm), drivetrain_.Rpm() / (drivetrain_.Ratio(drivetrain_.Gear()) *
                                                               Drivetrain::FinalDrive));
        if (locked) rpm = 0.0f;
        w->rpm_ = rpm;
    }
}

void CarController::ApplyAirForces(const StepState& step) {
    // Drag, downforce, nitro.
    RigidBody& rb = *Body();
    const BehaviourPreset& preset = Behaviour();
    float speedMps = glm::length(step.velocity);
    if (speedMps > 0.01f) rb.AddForce(-step.velocity * speedMps * dragCoefficient_);
    if (groundedWheels_ > 0)
        rb.AddForce(-step.up * preset.downforcePerSpeed2 * forwardSpeedMps_ * forwardSpeedMps_);
    // Scaled by mass, so at full boost any car gains 4.5 m/s^2. This push bypasses the engine's
    // fade at top speed, so a 180 km/h car can be pushed on up to 216.
    if (nitroActive_ && groundedWheels_ > 0 &&
        forwardSpeedMps_ < MetresPerSecond(tuning_.maxSpeedKmh) * kNitroSpeedBonus)
        rb.AddForce(step.forward * rb.Mass() * kNitroAcceleration * step.boostInput);
}

void CarController::ApplyDrivingAids(const StepState& step) {
    RigidBody& rb = *Body();
    const BehaviourPreset& preset = Behaviour();
    const float dt = step.dt;
    const glm::vec3& up = step.up;
    // Steering assistance: the yaw follows the steering and the velocity follows the heading, each by its
    // strength, so a phone player's twitchy thumb does not spin the car.
    if (tuning_.steeringAssistance && IsGrounded() && !step.handbrakeOn && step.forwardMotion) {
        float linear = Clamp01(tuning_.steeringAssistLinear * preset.steeringAssistScale);
        float angular = Clamp01(tuning_.steeringAssistAngular * preset.steeringAssistScale);
        glm::vec3 w = rb.AngularVelocityRadians();
        float yawRadPerSecond = glm::dot(w, up);
        float wanted = forwardSpeedMps_ * std::tan(glm::radians(step.steerAngleDeg)) / wheelbase_;
        // Never ask for more turn than the tyres can hold at this speed, or the aid itself spins the car.
        float gripLimit = CorneringGrip() / std::max(1.0f, forwardSpeedMps_);
        wanted = std::clamp(wanted, -gripLimit, gripLimit);
        float f = std::clamp(angular * 3.0f * dt, 0.0f, 1.0f);
        rb.SetAngularVelocityRadians(w + up * ((wanted - yawRadPerSecond) * f));
        float g = std::clamp(linear * 2.0f * dt, 0.0f, 1.0f);
        glm::vec3 turned = glm::angleAxis(-driftAngleRad_ * g, up) * step.horizontalVelocity;
        rb.SetVelocity(step.velocity - step.horizontalVelocity + turned);
    }
    // Spin protection: past the preset's largest slide the yaw is pulled back towards the velocity.
    if (IsGrounded() && step.forwardMotion) {
        float excessRad = std::abs(driftAngleRad_) - glm::radians(preset.maxSlideDeg);
        if (excessRad > 0.0f) {
            glm::vec3 w = rb.AngularVelocityRadians();
            float yawRadPerSecond = glm::dot(w, up);
            float correction = Sign(driftAngleRad_) * excessRad * 6.0f * dt -
                               yawRadPerSecond * std::clamp(excessRad * 4.0f * dt, 0.0f, 0.5f);
            rb.SetAngularVelocityRadians(w + up * correction);
        }
    }
    // Air control: right the car and let the player turn it a little.
    if (preset.airControl > 0.0f && IsAirborne()) {
        glm::vec3 w = rb.AngularVelocityRadians();
        glm::vec3 tilt = glm::cross(up, glm::vec3(0, 1, 0));
        glm::vec3 spin = w - up * glm::dot(w, up);
        rb.AddTorque((tilt * 6.0f - spin * 1.5f) * rb.Mass() * preset.airControl);
        rb.SetAngularVelocityRadians(rb.AngularVelocityRadians() +
                                     up * (step.steerInput * preset.airControl * 2.0f * dt));
    }
}

void CarController::OnCollisionEnter(const Collision& collision) {
    if (collision.Layer() == Layers::Ball) return;
    if (collision.Layer() == Layers::Vehicles) RollFromSideHit(collision.impulse);
    float strength = glm::length(collision.impulse) / std::max(1e-4f, Time::FixedDeltaTime());
    if (strength < minCollisionForce) return;
    OnCrash.Invoke(collision, "[Vehicle] OnCrash");
}

void CarController::RollFromSideHit(const glm::vec3& impulse) {
    // A car body stands taller than the box it collides with, and another car's bumper strikes it
    // above the centre of mass: the part of a hit across the car rolls it away from the striker, so a
    // hard ram tips the struck car onto two wheels or over. Light knocks (shoving at walking pace, a
    // car nudged in a crowd) leave it on its wheels.
    RigidBody* rb = Body();
    if (!rb || rb->Type() != BodyType::Dynamic) return;
    auto& t = GetTransform();
    float across = glm::dot(impulse, t.Right());
    float excess = std::max(0.0f, std::abs(across) - rb->Mass() * kSideHitGraceMps);
    if (excess <= 0.0f) return;
    glm::vec3 angularImpulse = glm::cross(t.Up() * kSideHitLever, t.Right() * (Sign(across) * excess));
    rb->SetAngularVelocityRadians(rb->AngularVelocityRadians() + rb->InverseInertiaWorld() * angularImpulse);
}

// A missing key keeps the present value, and a behaviour out of range is clamped rather than
// ignored as in SetBehaviour. Nothing is rebuilt here; the new values reach the drivetrain at the
// next RebuildEngine, such as the one in OnStart.
void CarController::ReadFields(const Json& f, TemplateLinker&) {
    behaviour_ = std::clamp(f.value("behaviour", behaviour_), 0, BehaviourPresets::Count - 1);
    minCollisionForce = f.value("minCollisionForce", minCollisionForce);
    tuning_.maxEngineTorqueNm = f.value("maxEngineTorque", tuning_.maxEngineTorqueNm);
    tuning_.maxSpeedKmh = f.value("maxSpeed", tuning_.maxSpeedKmh);
    tuning_.brakeTorqueNm = f.value("brakeTorque", tuning_.brakeTorqueNm);
    canControl_ = f.value("canControl", canControl_);
}

}  // namespace engine
