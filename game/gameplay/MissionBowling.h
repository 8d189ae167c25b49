#pragma once
// One bowling pin. The first car to knock it (or a pin knocked by that car) makes its driver the pin's
// owner and scores the impulse of the hit in thousands; 5 s later the pin stands up again, and every
// mission change resets all pins.

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class RigidBody;
}

namespace game {

class Player;

class MissionBowling : public engine::Component {
  public:
    static constexpr float ResetDelay = 5.0f;
    // Seconds between two strike sounds (the pin's own audio source, when it has one).
    static constexpr double StrikeSoundGap = 0.6;

    glm::vec3 initPosition{0.0f};
    glm::quat initRotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Handle<engine::RigidBody> rigid;
    std::weak_ptr<Player> owner;

    // Points for a hit: the impulse's length rounded (halves to even), in whole thousands.
    static std::int32_t PointsFor(const glm::vec3& impulse);

    void OnStart() override;
    void OnEnable() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

  private:
    void PlayStrike();
    void Credit(std::weak_ptr<Player> player, const glm::vec3& impulse, bool resetInStep);
    engine::Task<> ResetLater(bool inStep);
    engine::Task<> ResetOnPhysicsStep();
    void ResetNow();
    bool subscribed_ = false;
};

}  // namespace game
