#pragma once
// The football. A car that hits it becomes its owner (a goal scores for that player) and schedules a
// reset: the ball returns to its starting point 5 s after each hit during the football mission, 15 s
// otherwise, so a ball left in a corner comes back by itself.

#include <glm/glm.hpp>
#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/session/ITeleporter.h"

namespace engine {
class AudioSource;
class RigidBody;
}  // namespace engine

namespace game {

class Player;

class SoccerBall : public engine::Component, public ITeleporter {
  public:
    static constexpr float ResetAfterHitInSoccer = 5.0f;
    static constexpr float ResetAfterHitOtherwise = 15.0f;
    // Hits (newtons over the physics step) below the first are silent; the second is full volume.
    static constexpr float MinImpactForce = 8000.0f;
    static constexpr float FullImpactForce = 250000.0f;

    engine::Handle<engine::AudioSource> carImpactSound;
    engine::Handle<engine::AudioSource> objectImpactSound;
    glm::vec3 initPosition{0.0f};
    engine::Handle<engine::RigidBody> rigid;
    std::weak_ptr<Player> Owner;

    Player* OwnerPlayer() const { return Owner.lock().get(); }
    // How many resets have run (tests, the console's statistics).
    int ResetCount() const { return resets_; }

    // Back to the starting point on the next physics step.
    void Teleport() override;

    void OnStart() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Task<> ResetAfter(float seconds);
    engine::Task<> ResetOnPhysicsStep();
    void ResetNow();
    int resets_ = 0;
};

}  // namespace game
