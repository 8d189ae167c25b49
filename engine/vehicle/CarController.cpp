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
// Tyre forces act this share of the way from the contact patch up to the centre of mass: a car on phone
// controls should lean in a corner, not roll over.
constexpr float kForceLift = 0.7f;

CarController::UpgradeMapper& Mapper() {
    static CarController::UpgradeMapper m;
    return m;
}
std::optional<ResetPoint>& SharedResetPoint() {
    static std::optional<ResetPoint> p;
    return p;
}
bool& MissingMapperLogged() {
    static bool logged = false;
    return logged;
}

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
const std::optional<ResetPoint>& CarController::LastResetPoint() {
    return SharedResetPoint();
}
void CarController::SetResetPoint(const glm::vec3& p, const glm::quat& r) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    SharedResetPoint() = ResetPoint{p, r};
}
void CarController::ClearResetPoint() {
    SharedResetPoint().reset();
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

float CarController::Speed() const {
    RigidBody* rb = Body();
    return rb ? glm::length(rb->Velocity()) * 3.6f : 0.0f;
}

RigidBody* CarController::Body() const {
    return GetNode().GetComponent<RigidBody>();
}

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
    if (nf > 0 && nr > 0)
        wheelbase_ = std::max(0.5f, frontZ / static_cast<float>(nf) - rearZ / static_cast<float>(nr));
}

void CarController::OnCreate() {
    CollectWheels();
    RebuildEngine();
}

void CarController::OnStart() {
    CollectWheels();
    RebuildEngine();
}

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
    float traction = mass * kGravity * tuning_.forwardFriction.extremumValue * driveShare;
    drivetrain_.Rebuild(tuning_.maxEngineTorqueNm * p.torqueScale, tuning_.maxEngineRpm, tuning_.maxTorqueRpm,
                        tuning_.maxSpeedKmh, radius, traction, tuning_.gearShiftThreshold);
    // Air drag takes a fixed share of the pull left at the top speed: every car gets there, and a
    // stronger engine gets there sooner.
    float vmax = std::max(1.0f, tuning_.maxSpeedKmh / 3.6f);
    float rolling = kRollingResistance * mass * kGravity;
    float pull = drivetrain_.TopGearForce(radius);
    dragCoefficient_ = std::max(0.0f, 0.4f * pull - rolling) / (vmax * vmax);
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
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
        Log::Error("[Vehicle] Transport to a non-finite position ignored");
        return;
    }
    pendingTransport_ = ResetPoint{position, rotation};
}

void CarController::ResetToLastPosition() {
    if (const auto& p = SharedResetPoint()) {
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
    rb->SetAngularVelocity(glm::vec3(0.0f));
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
        Drive(Time::FixedDeltaTime());
    }
    OnStepDone.Invoke("[Vehicle] OnStepDone");
}

void CarController::Drive(float dt) {
    RigidBody& rb = *Body();
    auto& t = GetTransform();
    const glm::vec3 up = t.Up(), fwd = t.Forward(), right = t.Right();
    const BehaviourPreset& preset = Behaviour();
    const float mass = rb.Mass();
    glm::vec3 vel = rb.Velocity();
    forwardSpeed_ = glm::dot(vel, fwd);

    // Inputs. A parked car (no control) holds its brakes.
    float throttleIn = 0.0f, brakeIn = 1.0f, steerIn = 0.0f, handIn = 1.0f, boostIn = 0.0f, clutchIn = 0.0f;
    if (canControl_) {
        throttleIn = throttle_, brakeIn = brake_, steerIn = steer_, handIn = handBrake_, boostIn = boost_;
        clutchIn = clutch_;
        if (!external_) {
            // The brake pedal becomes reverse once the car has stopped, and the throttle forward again.
            bool stopped = glm::length(vel - up * glm::dot(vel, up)) < 1.0f;
            if (direction_ == 1 && brakeIn > 0.1f && throttleIn < 0.1f && stopped)
                direction_ = -1;
            else if (direction_ == -1 && throttleIn > 0.1f && forwardSpeed_ > -0.5f)
                direction_ = 1;
        }
    }
    float drive = direction_ == 1 ? throttleIn : brakeIn;
    float braking = direction_ == 1 ? brakeIn : throttleIn;
    if (!canControl_) drive = 0.0f, braking = 1.0f;

    // Steering: the angle narrows with speed; a sliding car steers into the slide by itself.
    glm::vec3 hv = vel - up * glm::dot(vel, up);
    float hSpeed = glm::length(hv);
    driftAngle_ = hSpeed > 2.0f ? std::atan2(glm::dot(hv, right), glm::dot(hv, fwd)) : 0.0f;
    float speedKmh = std::abs(forwardSpeed_) * 3.6f;
    float speedT = std::clamp(speedKmh / std::max(1.0f, tuning_.highSpeedSteerAngleAtKmh), 0.0f, 1.0f);
    float maxAngle = preset.lowSpeedSteerAngleDeg +
                     (tuning_.highSpeedSteerAngleDeg - preset.lowSpeedSteerAngleDeg) * speedT;
    float steerTarget = steerIn;
    bool forwardMotion = glm::dot(hv, fwd) > 3.0f;
    if (IsGrounded() && forwardMotion && std::abs(driftAngle_) > glm::radians(5.0f)) {
        float slide = std::clamp(glm::degrees(driftAngle_) / std::max(1.0f, maxAngle), -1.0f, 1.0f);
        steerTarget += slide * tuning_.counterSteering * preset.counterSteeringScale;
    }
    steerTarget = std::clamp(steerTarget, -1.0f, 1.0f);
    float step = kSteerRatePerSecond * dt;
    steerSmoothed_ += std::clamp(steerTarget - steerSmoothed_, -step, step);
    float steerAngle = steerSmoothed_ * maxAngle;

    // Engine and gearbox.
    auto powered = [&](const VehicleWheel* w) {
        switch (preset.driveWheels) {
            case DriveWheels::RearWheels:
                return !w->front;
            case DriveWheels::FrontWheels:
                return w->front;
            default:
                return true;
        }
    };
    int poweredCount = 0;
    bool slipping = false;
    float radiusSum = 0.0f;
    for (auto* w : wheels_) {
        radiusSum += w->radius;
        if (powered(w)) {
            ++poweredCount;
            slipping = slipping || (w->slipping_ && w->grounded_);
        }
    }
    float meanRadius = wheels_.empty() ? 0.34f : radiusSum / static_cast<float>(wheels_.size());
    float wheelRpm = std::abs(forwardSpeed_) / (kTwoPi * meanRadius) * 60.0f;
    bool airborneNow = groundedWheels_ == 0 && !wheels_.empty();
    drivetrain_.Step(wheelRpm, drive * (1.0f - clutchIn), slipping || airborneNow, dt);
    float turboTarget =
        tuning_.useTurbo && drive > 0.5f && drivetrain_.Rpm() > drivetrain_.MaxRpm() * 0.5f ? 1.0f : 0.0f;
    turboSpool_ += std::clamp(turboTarget - turboSpool_, -3.0f * dt, 1.5f * dt);
    float torque = drivetrain_.WheelTorque(drive) * (1.0f - clutchIn) * (1.0f + 0.15f * turboSpool_);
    if (direction_ == 1) {
        float vmax = tuning_.maxSpeedKmh / 3.6f;
        torque *= std::clamp((vmax - forwardSpeed_) / (vmax * 0.01f), 0.0f, 1.0f);
    } else if (forwardSpeed_ < -kMaxReverseKmh / 3.6f) {
        torque = 0.0f;
    }

    // Nitro: a tank of 100 that burns while boosting and refills while not.
    nitroActive_ = tuning_.useNitros && canControl_ && direction_ == 1 && boostIn > 0.1f && nitroTank_ > 0.0f;
    if (nitroActive_)
        nitroTank_ = std::max(0.0f, nitroTank_ - tuning_.nitroConsumptionPerSecond * boostIn * dt);
    // Refills only while the boost is let go, so an empty tank held down does not sputter.
    else if (tuning_.useNitros && boostIn <= 0.1f)
        nitroTank_ = std::min(100.0f, nitroTank_ + tuning_.nitroRefillPerSecond * dt);
    flameActive_ =
        tuning_.useExhaustFlame && (drivetrain_.ShiftedUp() || nitroActive_ ||
                                    (drive < 0.1f && drivetrain_.Rpm() > drivetrain_.MaxRpm() * 0.75f));

    // Wheels: suspension first (loads), then the tyres.
    RaycastOptions ray;
    ray.layerMask = ~Layers::Mask(Layers::UI);
    ray.ignoreBody = &rb;
    groundedWheels_ = 0;
    float perWheelMass = mass / std::max<float>(1.0f, static_cast<float>(wheels_.size()));
    for (auto* w : wheels_) {
        auto& wt = w->GetTransform();
        float travel = std::max(0.01f, w->suspensionDistance);
        float reach = travel + w->radius;
        RaycastHit hit;
        bool wasGrounded = w->grounded_;
        w->grounded_ = Physics::Raycast(wt.Position(), -up, reach, hit, ray);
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
        float compressionSpeed = wasGrounded ? (compression - w->lastCompression_) / dt : 0.0f;
        float f = k * compression + c * compressionSpeed;
        if (compression > travel) f += 4.0f * k * (compression - travel);
        w->suspensionForce_ = std::max(0.0f, f);
        w->compression_ = std::min(compression, travel);
        w->lastCompression_ = compression;
    }
    // Anti-roll bars: a wheel more extended than its partner across the axle is pulled down, the other
    // pushed up, so the body leans less.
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
        float travelL =
            left->grounded_ ? 1.0f - left->compression_ / std::max(0.01f, left->suspensionDistance) : 1.0f;
        float travelR = rightWheel->grounded_ ? 1.0f - rightWheel->compression_ /
                                                           std::max(0.01f, rightWheel->suspensionDistance)
                                              : 1.0f;
        float stiffness = axle == 0 ? tuning_.antiRollFrontNpm : tuning_.antiRollRearNpm;
        float bar = (travelL - travelR) * stiffness;
        if (left->grounded_) left->suspensionForce_ = std::max(0.0f, left->suspensionForce_ - bar);
        if (rightWheel->grounded_)
            rightWheel->suspensionForce_ = std::max(0.0f, rightWheel->suspensionForce_ + bar);
    }

    const glm::vec3 com = rb.WorldCenterOfMass();
    const int grounded = std::max(1, groundedWheels_);
    const bool handbrakeOn = canControl_ ? handIn > 0.1f : true;
    for (auto* w : wheels_) {
        w->steerAngleDeg_ = w->steer ? steerAngle : 0.0f;
        bool isPowered = powered(w);
        float r = std::max(0.05f, w->radius);
        float driveForce = isPowered && poweredCount > 0 ? torque / static_cast<float>(poweredCount) / r *
                                                               static_cast<float>(direction_)
                                                         : 0.0f;
        bool locked = handbrakeOn && w->handbrake;
        if (locked) driveForce = 0.0f;
        w->motorTorque_ = driveForce * r;
        if (!w->grounded_) {
            w->slipping_ = false;
            // A driven wheel in the air spins up with the engine; the others coast down.
            float target =
                isPowered && drive > 0.05f
                    ? drivetrain_.Rpm() / (drivetrain_.Ratio(drivetrain_.Gear()) * Drivetrain::FinalDrive)
                    : 0.0f;
            w->rpm_ += (target - w->rpm_) * std::clamp(dt * 2.0f, 0.0f, 1.0f);
            continue;
        }
        const RaycastHit& hit = w->hit_;
        rb.AddForceAtPosition(up * w->suspensionForce_, hit.point);
        float load = w->suspensionForce_;
        glm::vec3 n = hit.normal;
        glm::vec3 heading = w->steer ? glm::angleAxis(glm::radians(steerAngle), up) * fwd : fwd;
        glm::vec3 wheelFwd = heading - n * glm::dot(heading, n);
        if (glm::length(wheelFwd) < 1e-4f) continue;
        wheelFwd = glm::normalize(wheelFwd);
        glm::vec3 side = glm::normalize(glm::cross(n, wheelFwd));
        glm::vec3 v = rb.PointVelocity(hit.point);
        float vLong = glm::dot(v, wheelFwd);
        float vLat = glm::dot(v, side);
        float mLong = EffectiveMass(rb, hit.point, wheelFwd) / static_cast<float>(grounded);
        float mLat = EffectiveMass(rb, hit.point, side) / static_cast<float>(grounded);

        // Along the tyre: drive, brakes, engine braking, rolling resistance; never more than stops it.
        float brakeTorque = tuning_.brakeTorqueNm * braking * (w->front ? 0.3f : 0.2f);
        if (locked) brakeTorque += kHandbrakeTorqueNm;
        if (isPowered && drive < 0.05f && clutchIn < 0.5f)
            brakeTorque += 0.06f * drivetrain_.MaxTorque() * drivetrain_.Ratio(drivetrain_.Gear()) *
                           Drivetrain::FinalDrive / static_cast<float>(std::max(1, poweredCount));
        w->brakeTorque_ = brakeTorque;
        float resist = brakeTorque / r + kRollingResistance * load;
        float stopping = std::abs(vLong) * mLong / dt;
        float fLong = driveForce - Sign(vLong) * std::min(resist, stopping);
        const WheelFrictionCurve& fc = w->forwardFriction;
        float grip = fc.extremumValue * fc.stiffness * load;
        bool slip = locked && std::abs(vLong) > 0.5f;
        if (std::abs(fLong) > grip) {
            bool brakingHard = braking > 0.1f && std::abs(driveForce) < 1.0f;
            if ((brakingHard && preset.antiLockBrakes && !locked) ||
                (!brakingHard && preset.tractionControl)) {
                fLong = Sign(fLong) * grip;
            } else {
                slip = true;
                fLong = Sign(fLong) * std::min(std::abs(fLong), fc.asymptoteValue * fc.stiffness * load);
            }
        }
        if (locked) fLong = -Sign(vLong) * std::min(fc.asymptoteValue * fc.stiffness * load, stopping);
        w->slipping_ = slip;
        w->forwardSlip_ =
            slip ? fc.asymptoteSlip : (grip > 0.0f ? fc.extremumSlip * std::abs(fLong) / grip : 0.0f);

        // Across the tyre: grip from the slip angle, less for a sliding tyre; never more than stops it.
        float slipAngle = std::atan2(std::abs(vLat), std::max(std::abs(vLong), 1.0f));
        float mu = w->sidewaysFriction.Evaluate(slipAngle);
        if (!w->front) mu *= preset.rearGripScale;
        if (slip) mu *= locked ? preset.handbrakeSideGrip : preset.slidingSideGrip;
        float fLat = -Sign(vLat) * std::min(mu * load, std::abs(vLat) * mLat / dt);
        w->sidewaysSlip_ = slipAngle;

        glm::vec3 at = hit.point + up * (glm::dot(com - hit.point, up) * kForceLift);
        rb.AddForceAtPosition(wheelFwd * fLong + side * fLat, at);
        float rpm = vLong / (kTwoPi * r) * 60.0f;
        if (slip && isPowered && !locked)
            rpm = Sign(driveForce) *
                  std::max(std::abs(rpm), drivetrain_.Rpm() / (drivetrain_.Ratio(drivetrain_.Gear()) *
                                                               Drivetrain::FinalDrive));
        if (locked) rpm = 0.0f;
        w->rpm_ = rpm;
    }

    // Air: drag, downforce, nitro.
    float speed = glm::length(vel);
    if (speed > 0.01f) rb.AddForce(-vel * speed * dragCoefficient_);
    if (groundedWheels_ > 0) rb.AddForce(-up * preset.downforcePerSpeed2 * forwardSpeed_ * forwardSpeed_);
    if (nitroActive_ && groundedWheels_ > 0 && forwardSpeed_ < tuning_.maxSpeedKmh / 3.6f * kNitroSpeedBonus)
        rb.AddForce(fwd * mass * kNitroAcceleration * boostIn);

    // Steering assistance: the yaw follows the steering and the velocity follows the heading, each by its
    // strength, so a phone player's twitchy thumb does not spin the car.
    if (tuning_.steeringAssistance && IsGrounded() && !handbrakeOn && forwardMotion) {
        float linear = Clamp01(tuning_.steeringAssistLinear * preset.steeringAssistScale);
        float angular = Clamp01(tuning_.steeringAssistAngular * preset.steeringAssistScale);
        glm::vec3 w = rb.AngularVelocity();
        float yaw = glm::dot(w, up);
        float wanted = forwardSpeed_ * std::tan(glm::radians(steerAngle)) / wheelbase_;
        // Never ask for more turn than the tyres can hold at this speed, or the aid itself spins the car.
        float gripLimit = tuning_.sidewaysFriction.extremumValue * kGravity / std::max(1.0f, forwardSpeed_);
        wanted = std::clamp(wanted, -gripLimit, gripLimit);
        float f = std::clamp(angular * 3.0f * dt, 0.0f, 1.0f);
        rb.SetAngularVelocity(w + up * ((wanted - yaw) * f));
        float g = std::clamp(linear * 2.0f * dt, 0.0f, 1.0f);
        glm::vec3 turned = glm::angleAxis(-driftAngle_ * g, up) * hv;
        rb.SetVelocity(vel - hv + turned);
    }
    // Spin protection: past the preset's largest slide the yaw is pulled back towards the velocity.
    if (IsGrounded() && forwardMotion) {
        float excess = std::abs(driftAngle_) - glm::radians(preset.maxSlideDeg);
        if (excess > 0.0f) {
            glm::vec3 w = rb.AngularVelocity();
            float yaw = glm::dot(w, up);
            float correction =
                Sign(driftAngle_) * excess * 6.0f * dt - yaw * std::clamp(excess * 4.0f * dt, 0.0f, 0.5f);
            rb.SetAngularVelocity(w + up * correction);
        }
    }
    // Air control: right the car and let the player turn it a little.
    if (preset.airControl > 0.0f && IsAirborne()) {
        glm::vec3 w = rb.AngularVelocity();
        glm::vec3 tilt = glm::cross(up, glm::vec3(0, 1, 0));
        glm::vec3 spin = w - up * glm::dot(w, up);
        rb.AddTorque((tilt * 6.0f - spin * 1.5f) * mass * preset.airControl);
        rb.SetAngularVelocity(rb.AngularVelocity() + up * (steerIn * preset.airControl * 2.0f * dt));
    }

    drifting_ = IsGrounded() && forwardMotion && forwardSpeed_ > 20.0f / 3.6f &&
                std::abs(driftAngle_) > glm::radians(10.0f) && std::abs(driftAngle_) < glm::radians(100.0f);
}

void CarController::OnCollisionEnter(const Collision& collision) {
    if (collision.Layer() == Layers::Ball) return;
    float strength = glm::length(collision.impulse) / std::max(1e-4f, Time::FixedDeltaTime());
    if (strength < minCollisionForce) return;
    OnCrash.Invoke(collision, "[Vehicle] OnCrash");
}

void CarController::ReadFields(const Json& f, TemplateLinker&) {
    behaviour_ = std::clamp(f.value("behaviour", behaviour_), 0, BehaviourPresets::Count - 1);
    minCollisionForce = f.value("minCollisionForce", minCollisionForce);
    tuning_.maxEngineTorqueNm = f.value("maxEngineTorque", tuning_.maxEngineTorqueNm);
    tuning_.maxSpeedKmh = f.value("maxSpeed", tuning_.maxSpeedKmh);
    tuning_.brakeTorqueNm = f.value("brakeTorque", tuning_.brakeTorqueNm);
    canControl_ = f.value("canControl", canControl_);
}

}  // namespace engine
