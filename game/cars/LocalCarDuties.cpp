/*
 * Keeps a player's driving statistics, the vibration and the car's reset point up to date from two
 * car events. OnStart finds the CarController and subscribes; AfterStep then runs on each finished
 * physics step and OnCrash on each collision. Both fetch the car again through its handle and
 * leave at once unless it is driven locally. Stats picks the receiver anew on every call, and a
 * null there skips the scores but not the vibration or the reset point.
 */
#include "game/cars/LocalCarDuties.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"
#include "game/account/Config.h"
#include "game/session/PlayInfo.h"
#include "game/settings/VibrationSetting.h"

namespace game {

DORVEK_COMPONENT(LocalCarDuties);

std::function<void(int)> LocalCarDuties::vibrate;
std::function<PlayerStats*()> LocalCarDuties::statsTarget;

void LocalCarDuties::ResetForTests() {
    vibrate = nullptr;
    statsTarget = nullptr;
}

engine::CarController* LocalCarDuties::Car() const {
    return static_cast<engine::CarController*>(car_.Get());
}

PlayerStats* LocalCarDuties::Stats() const {
    // Another player's own stats come first; the local player falls through, so statsTarget can
    // still redirect the scores.
    if (auto owner = ownerOf != nullptr ? ownerOf(GetNode()) : nullptr; owner && owner != PlayInfo::player)
        return &owner->stats;
    if (statsTarget) return statsTarget();
    return PlayInfo::player ? &PlayInfo::player->stats : nullptr;
}

void LocalCarDuties::Vibrate(int milliseconds) {
    if (vibrate && milliseconds > 0 && VibrationSetting::On()) vibrate(milliseconds);
}

void LocalCarDuties::OnStart() {
    auto* car = GetNode().GetComponentInParent<engine::CarController>();
    // Without the subscribed_ guard a second start would subscribe twice and count each step and
    // crash double.
    if (!car || subscribed_) return;
    car_ = engine::HandleOf<engine::Component>(car);
    subscribed_ = true;
    Subscribe(car->OnStepDone, [this] { AfterStep(); });
    Subscribe(car->OnCrash, [this](const engine::Collision& c) { OnCrash(c); });
}

void LocalCarDuties::AfterStep() {
    engine::CarController* car = Car();
    if (!car || !car->IsLocallyDriven()) return;
    engine::RigidBody* body = car->Body();
    if (!body) return;
    PlayerStats* stats = Stats();
    auto& t = car->GetTransform();
    const float dt = engine::Time::FixedDeltaTime();
    const float speed = car->Speed();
    if (stats) {
        if (car->IsAirborne() && body->Velocity().y > JumpUpwardSpeed)
            stats->jump = std::max(stats->jump, t.Position().y);
        stats->speed = std::max(stats->speed, speed);
        if (speed > DistanceMinSpeed) stats->distance += speed * dt;
    }
    if (car->IsGrounded() && car->IsDrifting()) {
        // The absolute value lets left and right drifts both add: 0.5 rad over a 0.02 s step gives
        // 1 point.
        if (stats) stats->drift += std::abs(car->DriftAngleRadians() * dt * 100.0f);
        Vibrate(Config::GameplayValues().vibration.carDrift);
    }
    if (car->IsGrounded()) {
        const auto& point = car->LastResetPoint();
        if (!point || glm::length(t.Position() - point->position) > ResetPointDistance)
            car->SetResetPoint(t.Position(), t.Rotation());
    }
}

void LocalCarDuties::OnCrash(const engine::Collision& c) {
    engine::CarController* car = Car();
    if (!car || !car->IsLocallyDriven()) return;
    if (c.Layer() == engine::Layers::Vehicles && c.ContactCount() > 0) {
        if (PlayerStats* stats = Stats()) {
            // A contact normal facing against the car's forward direction scores: head-on at
            // relative speed 15 gives 15, while a normal along the forward direction gives -15,
            // which is clamped to 0 below.
            float hit = -glm::dot(car->GetTransform().Forward(), c.GetContact(0).normal) *
                        glm::length(c.relativeVelocity);
            stats->attack += std::max(0.0f, hit);
        }
    }
    Vibrate(Config::GameplayValues().vibration.carCrash);
}

}  // namespace game
