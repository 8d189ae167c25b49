/*
 * Drives the local copy of a remote player's car from received payloads. OnReceived stores input
 * targets and hands the motion to the smoother; OnUpdate eases the inputs towards those targets at
 * frame rate; OnFixedUpdate moves the body to the smoother's pose and passes the eased inputs to
 * the controller. Whether the controller can control separates a driving copy from a parked one,
 * which is held in place instead.
 */
#include "game/online/RadioCar_Other.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "framework/network/Radio.h"
#include "game/gameplay/SpawnPointGhost.h"
#include "game/online/RoomPayloads.h"
#include "game/session/PlaySession.h"

namespace game {

DORVEK_COMPONENT(RadioCar_Other);

// Landing on the input when it is within one step keeps the value from swinging around it. With d
// 0.1, going from 0 to 1 takes steps of 0.3 (0.3, 0.6, 0.9, 1), and going back to 0 takes steps of
// 0.5.
void RadioCarInputValue::Update(float d) {
    const float step = d * (input != 0.0f ? 3.0f : 5.0f);
    if (std::abs(input - value) <= step)
        value = input;
    else
        value += input > value ? step : -step;
}

// Starts from the car's present pose and controls, so the first steps do not ease from zero or
// pull from a stale place.
void RadioCar_Other::OnStart() {
    const engine::Transform& t = GetNode().GetTransform();
    smoother_.Reset(t.Position(), t.Rotation(), engine::Time::GameTime());
    if (engine::ICarController* c = Controller()) {
        throttleInput_.value = c->Throttle();
        brakeInput_.value = c->Brake();
        handbrakeInput_.value = c->HandBrake();
        boostInput_.value = c->Boost();
        steerInput_.value = c->Steer();
        direction_ = c->MovingDirection();
        clutchInput_ = c->Clutch();
    }
}

bool RadioCar_Other::Drivable() const {
    engine::ICarController* c = Controller();
    return c != nullptr && c->CanControl();
}

void RadioCar_Other::OnReceived(RadioMessageType type, Dorvek::Network::BufferReader& body) {
    if (type != RadioMessageType::InPlaying && type != RadioMessageType::InGarage) return;
    PlayerPtr owner = Owner();
    if (type == RadioMessageType::InPlaying) {
        if (!Drivable()) {
            // Parked here but driving there: the session moves this car to the playground (or, for
            // a car of another model, builds that one there and this one goes).
            if (owner && PlaySession::Active())
                PlaySession::Active()->CreateOtherCar(*owner, Player::InPlaying);
            // The session may have replaced this car by another, so a destroyed node must not be
            // touched further. If the car was moved, the smoother restarts from its new place;
            // otherwise it would pull from the garage.
            if (!Drivable() || GetNode().IsDestroyed()) return;
            const engine::Transform& t = GetNode().GetTransform();
            smoother_.Reset(t.Position(), t.Rotation(), engine::Time::GameTime());
        }
        ReceivedInputs(body);
    } else if (Drivable()) {
        // Back in its garage: the room logic builds the parked copy there again.
        if (owner && PlaySession::Active()) owner->DestroyCar();
    } else {
        HoldOn();
    }
}

// Only targets are set for the five eased inputs; direction and clutch are taken as they come. If
// both steering bits are set, left wins, and forward wins over backward. A clutch byte of 51
// becomes 0.2.
void RadioCar_Other::ReceivedInputs(Dorvek::Network::BufferReader& reader) {
    const RoomPayloads::Motion m = RoomPayloads::ReadInPlaying(reader);
    namespace P = RoomPayloads;
    throttleInput_.input = (m.inputs & P::Throttle) ? 1.0f : 0.0f;
    brakeInput_.input = (m.inputs & P::Brake) ? 1.0f : 0.0f;
    handbrakeInput_.input = (m.inputs & P::Handbrake) ? 1.0f : 0.0f;
    boostInput_.input = (m.inputs & P::Boost) ? 1.0f : 0.0f;
    steerInput_.input = (m.inputs & P::Steer_Left) ? -1.0f : (m.inputs & P::Steer_Right) ? 1.0f : 0.0f;
    direction_ = (m.inputs & P::Direction_Forward) ? 1 : (m.inputs & P::Direction_Backward) ? -1 : 0;
    clutchInput_ = static_cast<float>(m.clutch) / 255.0f;
    smoother_.Received(m.position, m.rotation, m.velocity, engine::Time::GameTime());
}

void RadioCar_Other::HoldOn() {
    if (engine::ICarController* c = Controller()) {
        c->SetThrottle(0);
        c->SetBrake(0);
        c->SetHandBrake(1);
        c->SetBoost(0);
        c->SetSteer(0);
        c->SetClutch(0);
    }
    engine::Transform& t = GetNode().GetTransform();
    const glm::vec3 local = t.LocalPosition();
    // Small drift is tolerated; beyond a length of 1 the car returns to its parent's origin with
    // its height kept. The body is teleported along and its speeds cleared, or it would go on
    // moving from its old motion.
    if (glm::length(local) > 1.0f) {
        t.SetLocalPosition({0.0f, local.y, 0.0f});
        t.SetLocalRotation(glm::quat(1, 0, 0, 0));
        if (engine::RigidBody* body = Body()) {
            body->Teleport(t.Position(), t.Rotation());
            body->SetVelocity(glm::vec3(0.0f));
            body->SetAngularVelocityRadians(glm::vec3(0.0f));
        }
    }
    smoother_.Hold(engine::Time::GameTime());
}

void RadioCar_Other::OnUpdate() {
    if (!OwnerIsRemote() || !Drivable()) return;
    const float d = engine::Time::DeltaTime();
    // The factors multiply the rates in Update: throttle rises at 9 a second (full in about 0.11
    // s), brake, handbrake and boost at 30, steering at 3 (full in about 0.33 s).
    throttleInput_.Update(d * 3.0f);
    brakeInput_.Update(d * 10.0f);
    handbrakeInput_.Update(d * 10.0f);
    boostInput_.Update(d * 10.0f);
    steerInput_.Update(d);
}

void RadioCar_Other::OnFixedUpdate() {
    if (!OwnerIsRemote()) return;
    if (!Drivable()) {
        HoldOn();
        return;
    }
    const double now = engine::Time::GameTime();
    // The ping is in milliseconds and the delay in seconds: 80 gives 0.08.
    smoother_.SetPathDelay(static_cast<double>(Dorvek::Network::Radio::Ping()) / 1000.0);
    engine::RigidBody* body = Body();
    engine::Transform& t = GetNode().GetTransform();
    // Goes in as the car's present pose and comes out as the wanted one. The node itself has not
    // moved yet, so the distance measured below is the size of this step's jump.
    RemoteCarSmoother::Body pose{t.Position(), t.Rotation(), body ? body->Velocity() : glm::vec3(0.0f)};
    if (!smoother_.Step(engine::Time::FixedDeltaTime(), now, pose)) return;  // over 2 s old: its own physics
    // A jump the pull does not slide (a respawn or reset of its owner's) lands it among other cars.
    if (glm::length(pose.position - t.Position()) > RemoteCarSmoother::kSnapDistance)
        SpawnPointGhost::Start(GetNode());
    // With a rigid body the pose goes through physics, together with the velocity; without one the
    // node is placed directly.
    if (body) {
        body->Teleport(pose.position, pose.rotation);
        body->SetVelocity(pose.velocity);
    } else {
        t.SetPositionAndRotation(pose.position, pose.rotation);
    }
    if (engine::ICarController* c = Controller()) {
        c->SetThrottle(throttleInput_.value);
        c->SetBrake(brakeInput_.value);
        c->SetHandBrake(handbrakeInput_.value);
        c->SetBoost(boostInput_.value);
        c->SetSteer(steerInput_.value);
        c->SetClutch(clutchInput_);
        c->SetMovingDirection(direction_);
    }
}

}  // namespace game
