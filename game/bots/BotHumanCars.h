#pragma once
// The room's humans in the bots' playground: a car-sized kinematic body per human who drives, moved
// to where their motion says (carried on by their velocity between messages), so bots bump into
// them, ram them in the ramming mission and see the ball pushed by them, as the humans' own devices
// show remote cars. A human silent for kGoneAfter seconds loses the body.

#include <map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Handle.h"

namespace engine {
class Node;
}

namespace game::bots {

class BotHumanCars {
  public:
    static constexpr double kGoneAfter = 2.0;
    // Beyond this the pose is held, not carried on (a lost message must not fling the body away).
    static constexpr double kMaxCarryOn = 0.5;

    // The bodies go below `parent` (the playground).
    explicit BotHumanCars(engine::Node* parent);
    ~BotHumanCars();
    BotHumanCars(const BotHumanCars&) = delete;
    BotHumanCars& operator=(const BotHumanCars&) = delete;

    // `now` on the host's clock.
    void See(int seat, const glm::vec3& position, const glm::quat& rotation, const glm::vec3& velocity,
             double now);
    void Forget(int seat);
    void Clear();
    // Moves every body to its human's pose at `now`; drops the silent ones.
    void Step(double now);

    struct Pose {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
    };
    std::vector<Pose> Poses() const;
    int Count() const { return static_cast<int>(humans_.size()); }

  private:
    struct Human {
        engine::Handle<engine::Node> body;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 velocity{0.0f};
        double seenAt = 0.0;
    };
    engine::Handle<engine::Node> parent_;
    std::map<int, Human> humans_;
};

}  // namespace game::bots
