#pragma once
// Drawing between fixed steps: physics moves bodies 50 times a second, the screen shows 60 or more
// frames, so a body drawn where the last step left it would judder. The physics world records each
// dynamic body's pose after every step (Record); drawing then places the body, and everything below
// it, Engine::FixedStepFraction of the way from the previous step's pose to the last one. The scene
// keeps the true physics poses, so game code, queries and collisions never see drawn poses. A body that
// jumps further than kTeleportDistance in one step (placed by code) is drawn where it is.
//
// Other code that must follow what is drawn (the chase camera) reads DrawPose.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class Node;

class PoseInterpolation {
  public:
    static constexpr float kTeleportDistance = 5.0f;  // metres per step
    // After fixed step `step`: `node` (a dynamic body's node) stands at `position`, `rotation`.
    static void Record(const Node& node, long long step, const glm::vec3& position,
                       const glm::quat& rotation);
    // The correction that moves a world matrix of `node` (or of a node under it) from the body's step
    // pose to its drawn pose; false (no correction) when neither it nor an ancestor is a recorded body.
    static bool Correction(const Node& node, glm::mat4& correction);
    // `node`'s world matrix as drawn.
    static glm::mat4 DrawMatrix(const Node& node);
    // `node`'s world position and rotation as drawn.
    static void DrawPose(const Node& node, glm::vec3& position, glm::quat& rotation);
    // Off: everything is drawn at its step pose (comparisons, tests).
    static void SetEnabled(bool enabled);
    static bool Enabled();
    static void Clear();
};

}  // namespace engine
