/*
 * Plays impact sounds for the ball, records who hit it last and brings it back to where it
 * started. Each hit by an owned car starts a timed routine that ends in the same physics-step
 * reset Teleport uses. OnStart has to run before any reset, because it stores the position and the
 * body that ResetNow relies on.
 */
#include "game/gameplay/SoccerBall.h"

#include "engine/assets/Template.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarEngineSound.h"
#include "game/gameplay/CarOwner.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/PhysicsLayer.h"
#include "game/session/PlayInfo.h"

namespace game {

DORVEK_COMPONENT(SoccerBall);

void SoccerBall::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    const std::string car = f.value("carImpactSound", std::string());
    const std::string object = f.value("objectImpactSound", std::string());
    // The sound sources are nodes below the ball.
    linker.Defer([this, car, object] {
        // An empty path, a missing node or a node without an audio source all give an empty
        // handle, which later just plays nothing.
        auto source = [this](const std::string& p) {
            engine::Node* n = p.empty() ? nullptr : GetNode().Find(p);
            return engine::HandleOf(n ? n->GetComponent<engine::AudioSource>() : nullptr);
        };
        carImpactSound = source(car);
        objectImpactSound = source(object);
    });
}

void SoccerBall::OnStart() {
    initPosition = GetTransform().Position();
    rigid = engine::HandleOf(GetNode().GetComponent<engine::RigidBody>());
}

// Impulse divided by the step time gives the average force: 160 newton-seconds over a 0.02 s step
// is 8000 N, exactly MinImpactForce.
void SoccerBall::OnCollisionEnter(const engine::Collision& collision) {
    // How loud a hit sounds follows how hard it was: a nudge is barely heard, a full-speed hit booms.
    const float strength = glm::length(collision.impulse) / std::max(1e-4f, engine::Time::FixedDeltaTime());
    const float volume = engine::CarEngineSound::ImpactVolume(strength, MinImpactForce, FullImpactForce);
    auto play = [volume](engine::AudioSource* s) {
        if (s == nullptr || volume <= 0.0f) return;
        s->SetVolume(volume);
        s->Play();
    };
    if (collision.Layer() == PhysicsLayer::Vehicles()) {
        play(carImpactSound.Get());
        if (collision.node == nullptr) return;
        CarOwner* car = CarOwner::Of(*collision.node);
        if (car == nullptr) return;
        // Held weakly, so the ball does not keep a departed player alive. A reset leaves it
        // unchanged.
        Owner = car->owner;
        const GameMission* m = GameMissionLogic::Current();
        const bool soccer = m != nullptr && m->Type == MissionType::Soccer;
        // The delay is fixed at the moment of the hit, so a mission change during the wait does
        // not alter it. Routines are not merged: soccer hits at 0 s and 3 s bring resets at about
        // 5 s and 8 s.
        StartRoutine(ResetAfter(soccer ? ResetAfterHitInSoccer : ResetAfterHitOtherwise));
    } else {
        play(objectImpactSound.Get());
    }
}

engine::Task<> SoccerBall::ResetAfter(float seconds) {
    co_await engine::WaitSeconds(seconds);
    co_await ResetOnPhysicsStep();
}

// Only starts the routine; the move itself waits for the physics step. Resets already scheduled by
// hits still run.
void SoccerBall::Teleport() {
    StartRoutine(ResetOnPhysicsStep());
}

engine::Task<> SoccerBall::ResetOnPhysicsStep() {
    // Inside the step, so the solver never sees the ball half moved.
    co_await engine::NextPhysicsStep();
    ResetNow();
}

void SoccerBall::ResetNow() {
    ++resets_;
    // Both velocities are cleared, or the ball would arrive still rolling. Without a body only the
    // transform is moved.
    if (auto* body = rigid.Get()) {
        body->SetVelocity(glm::vec3(0.0f));
        body->SetAngularVelocityRadians(glm::vec3(0.0f));
        body->Teleport(initPosition, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    } else {
        GetTransform().SetPositionAndRotation(initPosition, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
}

}  // namespace game
