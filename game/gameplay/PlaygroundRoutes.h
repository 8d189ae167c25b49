#pragma once
// The playground's routes and places as the map pipeline wrote them (Scenes/Playground/Routes): the
// checkpoints of every road in driving order, the football and its goal, the basket launchers, the
// bowling lane, the jump runway, the speed straight, the drift pad and the coins. The autopilot plans
// its drives from these.

#include <glm/glm.hpp>
#include <map>
#include <string>
#include <vector>

#include "game/records/MissionType.h"

namespace game {

struct PlaygroundRoutes {
    struct Basket {
        glm::vec3 launch{0.0f};
        glm::vec3 hoop{0.0f};
    };
    std::map<MissionType, std::vector<glm::vec3>> roads;
    glm::vec3 ball{0.0f}, goal{0.0f}, ownGoal{0.0f};
    std::vector<Basket> baskets;
    glm::vec3 bowlingStart{0.0f}, bowlingHead{0.0f};
    glm::vec3 jumpStart{0.0f}, jumpEnd{0.0f};
    glm::vec3 speedStart{0.0f}, speedEnd{0.0f};
    glm::vec3 driftCentre{0.0f};
    float driftRadius = 30.0f;
    std::vector<glm::vec3> coins;

    // Loaded once; empty routes (logged) when the asset is missing or malformed.
    static const PlaygroundRoutes& Get();
    // The road of `mission` by its name ("Offroad"), or nullptr.
    const std::vector<glm::vec3>* Road(const std::string& name) const;
};

}  // namespace game
