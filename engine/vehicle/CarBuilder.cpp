/*
 * Assembles a car as a small node tree: the chassis colliders, the trigger and the four wheels sit
 * on child nodes, while the rigid body and the controller sit on the root. Sizes and wheel places
 * come from the options, so a longer or wider car keeps its parts in step.
 */
#include "engine/vehicle/CarBuilder.h"

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/VehicleWheel.h"

namespace engine {

CarController* CarBuilder::Build(const char* name, Node* parent, const glm::vec3& position,
                                 const glm::quat& rotation, const CarBuildOptions& o) {
    auto car = Node::Create(name, parent);
    car->SetLayer(Layers::Vehicles);
    car->GetTransform().SetPositionAndRotation(position, rotation);

    auto chassis = Node::Create("Chassis", car.get());
    chassis->SetLayer(Layers::Vehicles);
    auto* box = chassis->AddComponent<BoxCollider>();
    // The chassis hangs low enough that every wheel's ray starts inside it: a car that bottoms out
    // still sees the ground under its wheels.
    box->size = {o.trackHalfWidth * 2.0f + 0.2f, 0.6f, o.axleOffset * 2.0f + 1.5f};
    // With the default options the box spans 0.3 to 0.9 m above the car's origin, and the wheel
    // rays start at 0.34 + 0.125 = 0.465 m.
    box->SetCenter({0, 0.6f, 0});
    box->SetFriction(0.4f);
    auto* cabin = chassis->AddComponent<BoxCollider>();
    cabin->size = {o.trackHalfWidth * 2.0f - 0.1f, 0.45f, o.axleOffset * 1.5f};
    cabin->SetCenter({0, 1.12f, -0.2f});
    cabin->SetFriction(0.4f);

    auto sensor = Node::Create("Sensor", car.get());
    sensor->SetLayer(Layers::Vehicles);
    auto* trigger = sensor->AddComponent<BoxCollider>();
    // Taller than the chassis box so that it takes in the cabin: by default it spans 0.2 to 1.4 m,
    // and the cabin's top is at 1.345 m.
    trigger->size = box->size + glm::vec3(0.1f, 0.6f, 0.1f);
    trigger->SetCenter({0, 0.8f, 0});
    trigger->SetTrigger(true);

    const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (int i = 0; i < 4; ++i) {
        bool front = i < 2;
        float x = (i % 2 == 0 ? -1.0f : 1.0f) * o.trackHalfWidth;
        float z = front ? o.axleOffset : -o.axleOffset;
        auto wheel = Node::Create(names[i], car.get());
        wheel->SetLayer(Layers::Vehicles);
        // The suspension's top: the wheel hangs below, resting with half its travel used.
        wheel->GetTransform().SetLocalPosition({x, o.wheelRadius + o.suspensionDistance * 0.5f, z});
        auto* w = wheel->AddComponent<VehicleWheel>();
        w->radius = o.wheelRadius;
        w->suspensionDistance = o.suspensionDistance;
        w->front = front;
        w->steer = front;
        w->handbrake = !front;
    }

    auto* rb = car->AddComponent<RigidBody>();
    rb->SetMass(o.massKg);
    rb->SetCenterOfMass({0, 0.5f, 0.05f});
    rb->SetAngularDrag(0.05f);
    rb->SetSleepingAllowed(false);
    // The controller goes on last: its OnCreate gathers the wheels and reads the body's mass to
    // build the engine.
    return car->AddComponent<CarController>();
}

}  // namespace engine
