/*
 * Assembles a small scene around one car and aims a camera at it. Build makes the floor, light and
 * camera under one root, then hands over to Show, which swaps the car and calls Frame to fit the
 * view. The Stage carries the pointers between these steps; its root owns the nodes, so camera and
 * car are valid only while the root lives.
 */
#include "game/cars/CarShowroom.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"
#include "game/cars/Car.h"
#include "game/cars/CarPilot.h"
#include "game/cars/Factory.h"

namespace game {

CarShowroom::Stage CarShowroom::Build(const CarModel& model, glm::vec3 place) {
    Stage s;
    s.root = engine::Node::Create("Showroom");
    s.root->GetTransform().SetPosition(place);
    auto floor = engine::Node::Create("Floor", s.root.get());
    floor->SetLayer(engine::Layers::Road);
    auto* fr = floor->AddComponent<engine::MeshRenderer>();
    fr->SetMesh(engine::Mesh::Plane({60.0f, 60.0f}));
    auto floorMat = std::make_shared<engine::Material>("Standard");
    floorMat->SetColor({0.42f, 0.44f, 0.47f, 1.0f});
    floorMat->SetFloat("_Glossiness", 0.15f);
    fr->SetMaterial(floorMat);
    auto* box = floor->AddComponent<engine::BoxCollider>();
    box->size = {60.0f, 0.2f, 60.0f};
    // Half the 0.2 thickness below zero puts the top of the box at y = 0, level with the visible
    // plane.
    box->SetCenter({0.0f, -0.1f, 0.0f});
    auto sun = engine::Node::Create("Key Light", s.root.get());
    auto* light = sun->AddComponent<engine::Light>();
    light->intensity = 1.05f;
    sun->GetTransform().SetRotation(
        glm::quatLookAtLH(glm::normalize(glm::vec3(0.45f, -0.8f, 0.35f)), glm::vec3(0, 1, 0)));
    // This is a global render setting, not part of the stage: it stays changed after the stage is
    // gone.
    engine::RenderSettings::AmbientColor() = {0.42f, 0.44f, 0.5f};
    auto camNode = engine::Node::Create("Showroom Camera", s.root.get());
    s.camera = camNode->AddComponent<engine::Camera>();
    s.camera->SetBackgroundColor({0.62f, 0.68f, 0.76f, 1.0f});
    s.camera->SetFieldOfViewDegrees(30.0f);
    // Comes last because framing needs the camera, and Frame returns without doing anything if
    // there is none.
    Show(s, model);
    return s;
}

Car* CarShowroom::Show(Stage& s, const CarModel& model) {
    // The old car goes before the new one is created. If creation fails, the stage is left with a
    // null car, which Show and Frame both accept.
    if (s.car) engine::Destroy(&s.car->GetNode());
    s.car = Factory::Cars::Create(model, s.root.get());
    if (!s.car) return nullptr;
    if (auto* c = s.car->Controller()) c->SetCanControl(false);
    if (auto* pilot = s.car->Pilot()) pilot->SetVisible(false);
    Frame(s);
    return s.car;
}

void CarShowroom::Frame(Stage& s, glm::vec3 dir) {
    // The bounds start inside out, so the first renderer's box replaces both corners whatever its
    // position.
    if (!s.car || !s.camera) return;
    // Frame the whole car: its renderers' bounds seen from the front-left, a little above.
    engine::Bounds b{glm::vec3(1e9f), glm::vec3(-1e9f)};
    for (auto* r : s.car->GetNode().GetComponentsInChildren<engine::MeshRenderer>()) {
        // The shadow is left out because it would enlarge the box and push the camera back.
        if (!r->GetMesh() || r->GetNode().Name() == "Shadow") continue;
        const engine::Bounds wb = r->WorldBounds();
        b.min = glm::min(b.min, wb.min);
        b.max = glm::max(b.max, wb.max);
    }
    const glm::vec3 centre = b.Center();
    const float radius = std::max(1.0f, glm::length(b.Size()) * 0.5f);
    dir = glm::normalize(dir);
    // The 15 degrees are half of the 30 degree field of view set in Build; change them together. A
    // radius of 2.5 gives 2.5 / 0.268 * 0.92, about 8.6.
    const float distance = radius / std::tan(glm::radians(15.0f)) * 0.92f;
    auto& t = s.camera->GetTransform();
    // Seen from nearly straight above or below, the usual up vector would be almost parallel to
    // the view and give no stable rotation, so Z takes its place.
    const glm::vec3 up = std::abs(dir.y) > 0.95f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    t.SetPositionAndRotation(centre + dir * distance, glm::quatLookAtLH(-dir, up));
}

}  // namespace game
