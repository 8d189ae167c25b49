/*
 * Scores a bowling pin for the driver who knocks it over and stands it up again afterwards. A hit
 * by a car, or by a pin that already has an owner, goes through Credit, which stores the owner,
 * adds the points and starts the delayed reset. The owner doubles as the "already counted" mark
 * until ResetNow clears it. A new mission also resets the pin.
 */
#include "game/gameplay/MissionBowling.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "game/gameplay/CarOwner.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/PhysicsLayer.h"
#include "game/session/Player.h"

namespace game {

DORVEK_COMPONENT(MissionBowling);

// The rounded length is divided as an integer, so fractions of a point are lost: 2999.6 becomes
// 3000 and gives 3, while 2999.4 becomes 2999 and gives 2.
std::int32_t MissionBowling::PointsFor(const glm::vec3& impulse) {
    const double length = std::nearbyint(static_cast<double>(glm::length(impulse)));  // halves to even
    return static_cast<std::int32_t>(length) / 1000;
}

void MissionBowling::OnStart() {
    initPosition = GetTransform().Position();
    // Resets use an upright identity rotation, whatever rotation the pin was placed with.
    initRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    rigid = engine::HandleOf(GetNode().GetComponent<engine::RigidBody>());
}

void MissionBowling::OnEnable() {
    // Enabling can happen repeatedly; a second subscription would start two resets per mission.
    if (subscribed_) return;
    subscribed_ = true;
    Subscribe(GameMissionLogic::OnNextMission(), [this](const GameMission&) {
        if (IsActiveAndEnabled()) StartRoutine(ResetOnPhysicsStep());
    });
}

void MissionBowling::OnCollisionEnter(const engine::Collision& collision) {
    // While the pin has a living owner, further hits neither score nor start another reset.
    if (!owner.expired() || collision.node == nullptr) return;
    const int layer = collision.Layer();
    if (layer == PhysicsLayer::Vehicles()) {
        CarOwner* car = CarOwner::Of(*collision.node);
        if (car == nullptr || car->owner.expired()) return;
        Credit(car->owner, collision.impulse, false);
        PlayStrike();
    } else if (layer == PhysicsLayer::Bowling()) {
        auto* other = collision.node->GetComponent<MissionBowling>();
        if (other == nullptr || other->owner.expired()) return;
        // The credit passes from pin to pin, so a chain of falling pins pays the driver who
        // started it.
        Credit(other->owner, collision.impulse, true);
    }
}

void MissionBowling::PlayStrike() {
    // A car through the pins strikes several at once; the clip is the whole clatter, heard once.
    static double last = -1.0;
    const double now = engine::Time::GameTime();
    // The time is shared by all pins. The first test lets the sound play again if game time has
    // gone back below the last strike.
    if (now >= last && now - last < StrikeSoundGap) return;
    last = now;
    if (auto* s = GetNode().GetComponent<engine::AudioSource>()) s->Play();
}

void MissionBowling::Credit(std::weak_ptr<Player> player, const glm::vec3& impulse, bool resetInStep) {
    owner = std::move(player);
    if (auto p = owner.lock()) p->stats.bowling += PointsFor(impulse);
    StartRoutine(ResetLater(resetInStep));
}

engine::Task<> MissionBowling::ResetLater(bool inStep) {
    co_await engine::WaitSeconds(ResetDelay);
    if (inStep) co_await engine::NextPhysicsStep();
    ResetNow();
}

engine::Task<> MissionBowling::ResetOnPhysicsStep() {
    co_await engine::NextPhysicsStep();
    ResetNow();
}

void MissionBowling::ResetNow() {
    owner.reset();
    if (auto* body = rigid.Get()) {
        // Without clearing both velocities the pin would carry its old motion on from the restored
        // pose.
        body->SetVelocity(glm::vec3(0.0f));
        body->SetAngularVelocityRadians(glm::vec3(0.0f));
        body->Teleport(initPosition, initRotation);
    } else {
        GetTransform().SetPositionAndRotation(initPosition, initRotation);
    }
}

}  // namespace game
