#include "game/gameplay/SpawnPointGhost.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "game/cars/CarBatch.h"
#include "game/gameplay/PhysicsLayer.h"
#include "game/gameplay/SeeThrough.h"

namespace game {

int SpawnPointGhost::Layer() {
    const int ghost = engine::Layers::Ghost;
    // The matrix is the physics world's, which tests reset: checked each time, set only when missing.
    for (int other : {PhysicsLayer::Vehicles(), PhysicsLayer::Detachables(), ghost})
        if (!engine::Physics::GetIgnoreLayerCollision(ghost, other))
            engine::Physics::IgnoreLayerCollision(ghost, other);
    return ghost;
}

void SpawnPointGhost::Start(engine::Node& car) {
    if (auto* ghost = car.GetComponent<SpawnPointGhost>(); ghost != nullptr && !ghost->IsDestroyed()) {
        ghost->left_ = kSeconds;
        ghost->total_ = 0.0f;
        return;
    }
    car.AddComponent<SpawnPointGhost>()->Begin();
}

bool SpawnPointGhost::IsGhost(const engine::Node& car) {
    const auto* ghost = const_cast<engine::Node&>(car).GetComponent<SpawnPointGhost>();
    return ghost != nullptr && ghost->on_;
}

void SpawnPointGhost::Begin() {
    engine::Node& car = GetNode();
    layer_ = car.Layer();
    car.SetLayer(Layer());
    on_ = true;
    for (auto* r : car.GetComponentsInChildren<engine::MeshRenderer>(true)) {
        bool changed = false;
        auto seeThrough = SeeThroughMaterials(r->Materials(), kAlpha, &changed);
        if (!changed) continue;
        drawn_.push_back({r, r->Materials()});
        r->SetMaterials(std::move(seeThrough));
    }
}

void SpawnPointGhost::End() {
    if (!on_) return;
    on_ = false;
    engine::Node& car = GetNode();
    if (car.Layer() == Layer()) car.SetLayer(layer_);
    // A renderer that went with a part lost since is not touched.
    const auto alive = car.GetComponentsInChildren<engine::MeshRenderer>(true);
    for (auto& d : drawn_)
        if (std::find(alive.begin(), alive.end(), d.renderer) != alive.end())
            d.renderer->SetMaterials(std::move(d.materials));
    drawn_.clear();
    // A batch gathered while the car was see-through (the car repaired at its start) left the then
    // transparent parts to draw one by one; opaque again, they go back into the batch.
    if (auto* batch = car.GetComponent<CarBatch>()) batch->Rebuild();
}

bool SpawnPointGhost::InsideAnother() const {
    const engine::Node* parent = GetNode().Parent();
    if (parent == nullptr) return false;
    const glm::vec3 at = GetTransform().Position();
    for (const auto& other : parent->Children()) {
        if (other.get() == &GetNode() || !other->ActiveInHierarchy()) continue;
        // Another ghost counts too: two that landed in each other must not turn solid inside each other.
        if (other->GetComponent<engine::RigidBody>() == nullptr) continue;
        const glm::vec3 d = other->GetTransform().Position() - at;
        if (glm::length(glm::vec2(d.x, d.z)) < kOverlapMetres && std::abs(d.y) < 2.0f) return true;
    }
    return false;
}

void SpawnPointGhost::OnFixedUpdate() {
    if (!on_) return;
    const float dt = engine::Time::FixedDeltaTime();
    left_ -= dt;
    total_ += dt;
    if (left_ > 0.0f || (total_ < kMaxSeconds && InsideAnother())) return;
    End();
    engine::Destroy(this);
}

void SpawnPointGhost::OnDestroy() {
    End();
}

}  // namespace game
