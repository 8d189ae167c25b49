#pragma once
// Builds a complete drivable car in code: body, chassis colliders, a trigger sensor on the Vehicles
// layer (checkpoints and zones see the car through it), four wheels and the controller. The test track,
// the drive test, the benchmarks and tests use it; the game's car templates carry the same parts.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class Node;
class CarController;

struct CarBuildOptions {
    float massKg = 1300.0f;
    float wheelRadius = 0.34f;
    float trackHalfWidth = 0.8f;
    float axleOffset = 1.35f;  // from the centre to each axle
    float suspensionDistance = 0.25f;
};

class CarBuilder {
  public:
    // The car's node is named `name`, sits at `position` with `rotation` (its origin roughly on the ground)
    // under `parent` (nullptr: a scene root). Returns its controller.
    static CarController* Build(const char* name, Node* parent, const glm::vec3& position,
                                const glm::quat& rotation = glm::quat(1, 0, 0, 0),
                                const CarBuildOptions& options = {});
};

}  // namespace engine
