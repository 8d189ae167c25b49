#include "game/gameplay/MissionGoal.h"

#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CameraPunch.h"
#include "game/cars/Factory.h"
#include "game/gameplay/CarOwner.h"
#include "game/gameplay/MissionAudio.h"
#include "game/gameplay/PhysicsLayer.h"
#include "game/gameplay/SoccerBall.h"
#include "game/session/Player.h"

namespace game {

DORVEK_COMPONENT(MissionGoal);

namespace {
constexpr int kConfetti = 120;
// The slow look: game time at this share of real time for this many real seconds.
constexpr float kGoalSlowSeconds = 0.9f;
constexpr float kGoalSlowScale = 0.3f;
}  // namespace

void MissionGoal::OnTriggerEnter(engine::Collider& other) {
    engine::Node& node = other.ReportNode();
    if (node.Layer() != PhysicsLayer::Ball()) return;
    auto* ball = node.GetComponentInParent<SoccerBall>();
    if (ball == nullptr) return;
    auto owner = ball->Owner.lock();
    if (!owner) return;
    owner->stats.soccer += 1;
    if (CarOwner::IsLocal(owner.get())) {
        MissionAudio::Play(Factory::Sounds().footballGoal);
        // A short slow look at the player's own goal.
        if (auto* punch = engine::CameraPunch::Current()) punch->SlowLook(kGoalSlowSeconds, kGoalSlowScale);
    }
    // The goal's own confetti, placed with it in the scene.
    if (auto* burst = GetNode().GetComponentInChildren<engine::ParticleSystem>()) burst->Emit(kConfetti);
    ball->Owner.reset();
}

}  // namespace game
