/*
 * Swaps the wheel model under a car's wheel holder when the wheel id changes, then prepares the
 * new one. SetCostumization clears the holder, creates the model and calls its Setup, which comes
 * back here through SetRotaryTire to hang the tyre from a pivot.
 */
#include "game/cars/CarWheelMount.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "game/cars/Car.h"
#include "game/cars/CarWheel.h"
#include "game/cars/Factory.h"

namespace game {

DORVEK_COMPONENT(CarWheelMount);

bool CarWheelMount::IsRightSide() const {
    return GetTransform().LocalPosition().x > 0.0f;
}

void CarWheelMount::SetCostumization(const CarCustomization& c) {
    if (wheelId == c.wheelId) {
        suspension = c.suspension;
        return;
    }
    engine::Node* h = holder.Get();
    if (!h) return;
    // Stored after the holder check, so a call made before the holder is linked does not count as
    // fitted and the next call tries again.
    wheelId = c.wheelId;
    suspension = c.suspension;
    // Loops over a copy, since unparenting changes the holder's own child list; the copied shared
    // pointers also keep each child alive until Destroy.
    for (const auto& child : std::vector<std::shared_ptr<engine::Node>>(h->Children())) {
        child->SetActive(false);
        child->SetParent(nullptr, false);
        engine::Destroy(child.get());
    }
    if (!Factory::Wheels::Exist(0)) {
        engine::Log::Error("[Car] No wheel models to fit");
        return;
    }
    CarWheel* wheel = Factory::Wheels::Create(c.wheelId, h);
    if (!wheel) return;
    // The rims take the car's own rim colour, one copy shared by its four wheels so they draw as one
    // instanced call; tyres keep the shared material, so equal tyres of every car draw together.
    if (auto* car = GetNode().GetComponentInParent<Car>())
        if (auto* ring = wheel->ring.Get()) car->AdoptMaterials(ring->GetNode());
    wheel->Setup(*this);
    wheel->SetCostumization(c);
}

void CarWheelMount::SetRotaryTire(engine::Node* tire) {
    if (!tire) return;
    auto* r = tire->GetComponent<engine::MeshRenderer>();
    glm::vec3 centre = tire->GetTransform().Position();
    // A mesh's origin need not be its middle, and a tyre spun about another point would wobble.
    if (r && r->GetMesh()) centre = r->WorldBounds().Center();
    auto pivot = engine::Node::Create(std::string(CarWheel::PivotPrefix) + tire->Name(), tire->Parent());
    pivot->SetLayer(tire->Layer());
    pivot->GetTransform().SetPositionAndRotation(centre, GetTransform().Rotation());
    // The half turn goes on the tyre, not the pivot, so pivots on both sides keep the mount's
    // rotation.
    if (IsRightSide()) {
        auto& t = tire->GetTransform();
        t.SetRotation(glm::angleAxis(glm::pi<float>(), t.Up()) * t.Rotation());
    }
    tire->SetParent(pivot.get(), true);
    pivot_ = engine::HandleOf(pivot.get());
}

void CarWheelMount::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    const std::string path = f.value("holder", std::string());
    linker.Defer([this, path, &linker] { holder = linker.NodeAt(path); });
}

}  // namespace game
