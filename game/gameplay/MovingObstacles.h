#pragma once
// The playground's moving obstacles: a swinging hammer, a goalkeeper sliding across its goal along a
// curve, and a body turning at a steady rate.

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/records/ResponseCurve.h"

namespace engine {
class RigidBody;
}

namespace game {

class Hammer : public engine::Component {
  public:
    float speed = 1.0f;
    float radius = 10.0f;
    float offset = 0.0f;
    // The local Euler angles (degrees) at `seconds` of game time.
    glm::vec3 AnglesAt(double seconds) const;
    void OnUpdate() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

// Slides along its parent's x by `path` (metres over time), round and round.
class GoalKeeper : public engine::Component {
  public:
    float speed = 1.0f;
    ResponseCurve path;
    engine::Handle<engine::RigidBody> rigid;
    // Where the keeper stands at `seconds` of game time (the autopilot shoots past it).
    glm::vec3 PositionAt(double seconds) const;
    void OnStart() override;
    void OnFixedUpdate() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

class AutoRotateRigid : public engine::Component {
  public:
    engine::Handle<engine::RigidBody> rigid;
    glm::vec3 speed{0.0f};  // degrees per second about x, y, z
    void OnStart() override;
    void OnFixedUpdate() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
