#pragma once
// Keeps distant detail off the phone's budget: four times a second, every mesh under this node whose
// bounds lie further than `distance` from the main camera stops drawing, and starts again when the
// camera comes near. Coins, pins and trees use it; the roads and areas themselves always draw.

#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class DetailCuller : public engine::Component {
  public:
    float distance = 150.0f;
    static constexpr float Interval = 0.25f;

    // Culls against `eye` at once (tests and benchmarks, which have no camera).
    void CullFrom(const glm::vec3& eye);

    void OnStart() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Task<> Loop();
    std::vector<engine::MeshRenderer*> renderers_;
};

// Marks decoration along the roads (trees, cones); the culler under "Decor" handles them.
class RoadDecoratives : public engine::Component {};

// Marks the sky dome.
class Skybox : public engine::Component {};

}  // namespace game
