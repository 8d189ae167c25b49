/*
 * Builds a road with a wall, then drives one car at it until a panel has left the car's hierarchy.
 * Begin creates the yard and the car, remembers the panels and starts the first run. From then on
 * OnFixedUpdate watches the panels, times the run and calls StartRun for the next one. The same
 * car is used throughout, so wear on its panels adds up from run to run. Once done_ is set,
 * nothing more is driven or checked.
 */
#include "game/cars/CarCrash.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"
#include "game/cars/Car.h"
#include "game/cars/CarDetachable.h"
#include "game/cars/CarPilot.h"
#include "game/cars/Factory.h"

namespace game {

DORVEK_COMPONENT(CarCrash);

namespace {

engine::Node* Block(engine::Node* parent, const char* name, glm::vec3 size, glm::vec3 position,
                    glm::vec4 colour, int layer) {
    auto node = engine::Node::Create(name, parent);
    node->SetLayer(layer);
    node->GetTransform().SetLocalPosition(position);
    auto* r = node->AddComponent<engine::MeshRenderer>();
    r->SetMesh(engine::Mesh::Cube(size));
    auto m = std::make_shared<engine::Material>("Standard");
    m->SetColor(colour);
    r->SetMaterial(m);
    node->AddComponent<engine::BoxCollider>()->size = size;
    return node.get();
}

}  // namespace

void CarCrash::Begin(const CarModel& model, bool withCamera) {
    engine::Node* root = &GetNode();
    // The slab is 0.4 thick and centred at -0.2, so its top lies at height 0, where the wall, 3
    // high and centred at 1.5, also begins.
    Block(root, "Road", {14.0f, 0.4f, 90.0f}, {0.0f, -0.2f, 0.0f}, {0.35f, 0.36f, 0.38f, 1.0f},
          engine::Layers::Road);
    Block(root, "Wall", {12.0f, 3.0f, 1.0f}, {0.0f, 1.5f, RunUpMetres}, {0.75f, 0.7f, 0.62f, 1.0f},
          engine::Layers::Props);
    if (withCamera) {
        auto sun = engine::Node::Create("Sun", root);
        sun->AddComponent<engine::Light>();
        sun->GetTransform().SetRotation(
            glm::quatLookAtLH(glm::normalize(glm::vec3(0.4f, -0.8f, 0.45f)), glm::vec3(0, 1, 0)));
        auto cam = engine::Node::Create("Crash Camera", root);
        auto* c = cam->AddComponent<engine::Camera>();
        c->SetDepth(50.0f);
        c->SetBackgroundColor({0.62f, 0.68f, 0.76f, 1.0f});
        // The eye is 9 m to the side and 12 m short of the wall (z = 20), looking at a point 3 m
        // in front of it (z = 29).
        const glm::vec3 eye = GetTransform().Position() + glm::vec3(-9.0f, 4.0f, RunUpMetres - 12.0f);
        const glm::vec3 at = GetTransform().Position() + glm::vec3(0.0f, 0.6f, RunUpMetres - 3.0f);
        cam->GetTransform().SetPositionAndRotation(eye,
                                                   glm::quatLookAtLH(glm::normalize(at - eye), {0, 1, 0}));
    }
    car_ = engine::HandleOf(Factory::Cars::Create(model, root));
    Car* car = car_.Get();
    if (!car) {
        done_ = true;
        return;
    }
    if (auto* pilot = car->Pilot()) pilot->SetVisible(true);
    // Handles go to the nodes, not the components: a panel that breaks off destroys its
    // CarDetachable, while its node lives on and can still be found and named.
    for (auto* d : car->GetNode().GetComponentsInChildren<CarDetachable>(true))
        panels_.push_back(engine::HandleOf(&d->GetNode()));
    StartRun();
}

// Puts the car 8 m behind the yard's origin, which leaves 40 m to the wall's centre. Nothing here
// repairs the panels.
void CarCrash::StartRun() {
    ++runs_;
    runSeconds_ = 0.0f;
    if (auto* c = static_cast<engine::CarController*>(car_.Get() ? car_.Get()->Controller() : nullptr)) {
        c->SetCanControl(true);
        c->SetBrake(0.0f);
        c->SetThrottle(1.0f);
        c->Transport(GetTransform().Position() + glm::vec3(0.0f, 0.3f, -8.0f), GetTransform().Rotation());
    }
}

void CarCrash::OnFixedUpdate() {
    if (done_) return;
    Car* car = car_.Get();
    auto* c = car ? static_cast<engine::CarController*>(car->Controller()) : nullptr;
    if (!c) {
        done_ = true;
        return;
    }
    for (const auto& p : panels_) {
        engine::Node* n = p.Get();
        // BreakOff moves a panel's node out from under the car, so a changed parent is the sign
        // that it fell.
        if (n && !n->IsDescendantOf(&car->GetNode())) {
            fallen_ = n->Name();
            done_ = true;
            c->SetThrottle(0.0f);
            c->SetBrake(1.0f);
            engine::Log::Info("[Car] Crash: the " + fallen_ + " fell off on run " + std::to_string(runs_));
            return;
        }
    }
    runSeconds_ += engine::Time::FixedDeltaTime();
    // A run ends once the car has hit the wall and stopped, or after long enough to have done so.
    const float z = car->GetTransform().Position().z - GetTransform().Position().z;
    // The first second does not count, because the car starts from rest and would look stopped at
    // once.
    const bool stopped = runSeconds_ > 1.0f && c->Speed() < 3.0f;
    // With a run-up of 32 m, a stopped car must be past z = 24 to count as having hit the wall.
    // The limit of 8 seconds ends a run that got stuck earlier.
    if ((stopped && z > RunUpMetres - 8.0f) || runSeconds_ > 8.0f) {
        if (runs_ >= MaxRuns) {
            done_ = true;
            engine::Log::Info("[Car] Crash: no panel fell off in " + std::to_string(runs_) + " runs");
            return;
        }
        StartRun();
    }
}

}  // namespace game
