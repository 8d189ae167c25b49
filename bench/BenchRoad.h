// A square of gently rolling road closed by walls: the ground the physics benchmarks drive on, so no
// car ever leaves it and falls.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"

namespace dorvek::bench {

// `cells` x `cells` cells of `cellSize` metres, centred on the origin.
inline void BuildClosedRoad(const std::string& name, int cells, float cellSize) {
    auto n = engine::Node::Create(name);
    n->SetLayer(engine::Layers::Road);
    auto* m = n->AddComponent<engine::MeshCollider>();
    const float half = cells * cellSize * 0.5f;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            const float px = x * cellSize - half, pz = z * cellSize - half;
            m->vertices.push_back({px, 0.4f * std::sin(px * 0.05f) * std::cos(pz * 0.04f), pz});
        }
    auto at = [&](int x, int z) { return static_cast<std::uint32_t>(z * (cells + 1) + x); };
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
            m->indices.insert(m->indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x, z),
                                                 at(x + 1, z + 1), at(x + 1, z)});
    for (int side = 0; side < 4; ++side) {
        auto wall = engine::Node::Create("Wall");
        wall->SetLayer(engine::Layers::Road);
        auto* box = wall->AddComponent<engine::BoxCollider>();
        const bool alongX = side < 2;
        box->size = alongX ? glm::vec3(2 * half, 6, 2) : glm::vec3(2, 6, 2 * half);
        const float where = side % 2 == 0 ? half : -half;
        wall->GetTransform().SetPosition(alongX ? glm::vec3(0, 2, where) : glm::vec3(where, 2, 0));
    }
}

}  // namespace dorvek::bench
