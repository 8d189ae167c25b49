#pragma once
// A bot's car without a physics world of its own: it circles the players it follows at the pace of
// its skill, turning at a car's rate, and reports the motion the room sees. It steers by where the
// players were `reactionSeconds` ago. A bot that ends up far from the player it follows (a mission
// start or a teleporter moved them across the map) is put back beside them on its next step.

#include <deque>
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/bots/BotSkill.h"
#include "game/online/RoomPayloadCheck.h"

namespace game::bots {

class BotDriver {
  public:
    static constexpr float kMaxDistance = 60.0f;

    BotDriver(BotSkill skill, float orbitRadius, float startPhase);

    // A player position seen at `time` (seconds on the host's clock).
    void SeePlayer(double time, const glm::vec3& position);
    // Back to the garage: forgets the player until it is seen driving again.
    void Park();
    // Advances the car by `dt`; false while it has no player to follow (it stays parked).
    bool Step(double time, float dt);

    bool Driving() const { return anchor_.has_value(); }
    RoomPayloads::Motion Motion() const;
    const glm::vec3& Position() const { return position_; }
    float SpeedKmh() const { return speed_ * 3.6f; }
    float TopSpeedKmh() const { return traits_.topSpeedKmh; }
    int Recoveries() const { return recoveries_; }

  private:
    void PlaceBeside(const glm::vec3& anchor);

    BotSkillTraits traits_;
    float radius_;
    float phase_;
    std::deque<std::pair<double, glm::vec3>> seen_;
    std::optional<glm::vec3> anchor_;
    glm::vec3 position_{0.0f};
    float yaw_ = 0.0f;
    float speed_ = 0.0f;
    float steer_ = 0.0f;
    int recoveries_ = 0;
};

}  // namespace game::bots
