/*
 * Wears a car's panel down crash by crash, from fixed to hanging to fallen. The car controller's
 * crash event lowers the strength contact by contact, and the result is then held against two
 * thresholds. At the first the panel gets a body and a joint to the car; at the second that joint
 * is destroyed and the node leaves the car's hierarchy. The joint handle links the two stages: a
 * panel can only fall once it hangs. Both stages tell the car that its parts changed.
 */
#include "game/cars/CarDetachable.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/CarEngineSound.h"
#include "game/cars/Car.h"

namespace game {

DORVEK_COMPONENT(CarDetachable);

namespace {

// Child nodes carry their own layer, so the whole subtree has to be switched.
void SetLayerDeep(engine::Node& node, int layer) {
    node.SetLayer(layer);
    for (auto& child : node.Children()) SetLayerDeep(*child, layer);
}

bool IsBumper(CarDetachable::Type t) {
    return t == CarDetachable::Type::FrontBumper || t == CarDetachable::Type::RearBumper;
}

}  // namespace

// Gives 0 to 20. Direction and distance set the amount; the speed drops out when the vector is
// normalised. With v (0,0,-10), u (0,1,0), n (0,0,1) and a contact 0.5 m from the origin, e is 1,
// the dot product is 1 and the wear is (2 - 0.5) * 10 = 15. A normal parallel to u makes e 0, and
// so the wear 0.
float CarDetachable::Wear(const glm::vec3& v, const glm::vec3& u, const glm::vec3& n, const glm::vec3& p) {
    const float e = 1.0f - std::abs(glm::dot(u, n));
    const glm::vec3 scaled = v * e;
    const glm::vec3 w = glm::length(scaled) < 0.00001f ? glm::vec3(0.0f) : glm::normalize(scaled);
    const float distance = glm::length(p);
    if (distance >= 2.0f) return 0.0f;
    return std::abs(glm::dot(n, w)) * (2.0f - distance) * 10.0f;
}

void CarDetachable::OnCreate() {
    // Attached panels are part of the car's own shape; their collider only works once they hang loose.
    if (auto* c = GetNode().GetComponent<engine::Collider>()) c->SetEnabled(false);
    // These read the type, so it must be set by now. A higher point is reached sooner: bumpers
    // loosen at 70, the others at 60. Hood, trunk and bumpers keep a detach point of 0 and fall
    // only when the strength is used up.
    if (IsBumper(type)) loosePoint = 70;
    if (type == Type::FrontLeftDoor || type == Type::FrontRightDoor) detachPoint = 35;
    if (type == Type::RearLeftDoor || type == Type::RearRightDoor) detachPoint = 55;
}

void CarDetachable::OnStart() {
    if (auto* controller = GetNode().GetComponentInParent<engine::CarController>())
        Subscribe(controller->OnCrash, [this](const engine::Collision& c) { OnCollision(c); });
}

void CarDetachable::OnCollision(const engine::Collision& collision) {
    // The empty check also guards contacts[0] below.
    if (broken || collision.contacts.empty()) return;
    auto& t = GetTransform();
    const glm::vec3 n = collision.contacts[0].normal;
    for (const auto& contact : collision.contacts) {
        const glm::vec3 local = t.InverseTransformPoint(contact.point);
        // Each contact wears on its own: three at 15 take 100 down to 55. The floor at 0 still
        // meets a detach point of 0.
        strength = std::max(0.0f, strength - Wear(collision.relativeVelocity, t.Up(), n, local));
    }
    DamageParts();
}

void CarDetachable::DamageParts() {
    if (broken) return;
    // LoosePart sets the joint, so one hard hit never skips the hanging stage. A rear door at 55
    // has reached its detach point, but without a joint it only loosens; the next crash with
    // contacts breaks it off.
    if (strength <= static_cast<float>(detachPoint) && joint) {
        BreakOff();
    } else if (strength <= static_cast<float>(loosePoint)) {
        LoosePart();
    }
}

void CarDetachable::BreakOff() {
    // Set first, so further crashes are ignored from here on.
    broken = true;
    engine::Node& node = GetNode();
    // The sound and the car are looked up through the parents, so both calls must come before
    // SetParent.
    if (auto* sound = node.GetComponentInParent<engine::CarEngineSound>()) sound->PlayPanel(1.0f);
    SetLayerDeep(node, engine::Layers::Props);
    if (auto* j = joint.Get()) engine::Destroy(j);
    joint = {};
    if (auto* car = node.GetComponentInParent<Car>()) car->MarkPartsChanged();
    // Off the car: under the top of its hierarchy, or on its own when the car is itself the top.
    engine::Node* top = node.Parent();
    while (top && top->Parent()) top = top->Parent();
    engine::Node* car =
        node.GetComponentInParent<Car>() ? &node.GetComponentInParent<Car>()->GetNode() : nullptr;
    node.SetParent(top == car ? nullptr : top, true);
    // Up from the 0.1 given to a newly made body, now that the panel no longer hangs on the car.
    if (auto* body = rigid.Get()) body->SetMass(70.0f);
    // A panel on the road casts no shadow worth its draw calls (it lies flat; the sun's shadow map would
    // draw every fallen panel of a crowded crash again).
    auto* r = node.GetComponent<engine::MeshRenderer>();
    if (!r) r = node.GetComponentInChildren<engine::MeshRenderer>(true);
    if (r) r->SetCastShadows(false);
    engine::Destroy(this);
    engine::Destroy(&node, FallenLifetimeSeconds);
}

void CarDetachable::LoosePart() {
    // Every later crash at or under the loose point comes here again; without this a bumper would
    // shift another 5 cm each time.
    if (loosed) return;
    loosed = true;
    engine::Node& node = GetNode();
    if (auto* sound = node.GetComponentInParent<engine::CarEngineSound>()) sound->PlayPanel(0.45f);
    SetLayerDeep(node, engine::Layers::Detachables);
    // Undoes the switch-off in OnCreate.
    if (auto* c = node.GetComponent<engine::Collider>()) c->SetEnabled(true);
    auto* body = node.GetComponent<engine::RigidBody>();
    if (!body) {
        body = node.AddComponent<engine::RigidBody>();
        body->SetMass(0.1f);
        body->SetDrag(0.5f);
        body->SetAngularDrag(0.25f);
        body->SetUseGravity(true);
    }
    rigid = engine::HandleOf(body);
    auto* j = node.GetComponent<engine::ConfigurableJoint>();
    if (!j) {
        j = node.AddComponent<engine::ConfigurableJoint>();
        engine::RigidBody* carBody = nullptr;
        // Starts at the parent, because the panel now has a body of its own. The nearest one above
        // it holds the joint.
        for (engine::Node* p = node.Parent(); p && !carBody; p = p->Parent())
            carBody = p->GetComponent<engine::RigidBody>();
        j->connectedBody = engine::HandleOf(carBody);
    }
    joint = engine::HandleOf(j);
    j->xMotion = j->yMotion = j->zMotion = engine::JointMotion::Locked;
    j->autoConfigureConnectedAnchor = true;
    j->secondaryAxis = {0, 1, 0};
    j->anchor = glm::vec3(0.0f);
    j->axis = {1, 0, 0};
    // Everything is locked first; the switch then frees a single angular axis for the panel's
    // type.
    j->angularXMotion = j->angularYMotion = j->angularZMotion = engine::JointMotion::Locked;
    switch (type) {
        case Type::FrontBumper:
        case Type::RearBumper: {
            const float out = type == Type::FrontBumper ? 0.05f : -0.05f;
            auto& t = GetTransform();
            // Moves the bumper 5 cm outwards, front forwards and rear backwards, before the joint
            // is rebuilt.
            t.SetLocalPosition(t.LocalPosition() + glm::vec3(0, 0, out));
            j->anchor = {0.5f, 0.0f, 0.0f};
            j->angularZMotion = engine::JointMotion::Limited;
            j->angularZLimit = 15.0f;
            j->bounciness = 0.5f;
            break;
        }
        // Our hood and trunk lid turn about their real hinges (the hood's rear edge, the lid's front
        // edge), and a positive angle about the right axis dips the forward edge: so the hood takes
        // the negative range and the lid the positive one, and both flap open upwards.
        case Type::Hood:
            j->angularXMotion = engine::JointMotion::Limited;
            // The range leaves out 0, so a loose hood stands at least 10 degrees open.
            j->lowAngularXLimit = -45.0f;
            j->highAngularXLimit = -10.0f;
            j->bounciness = 0.5f;
            break;
        case Type::Trunk:
            j->angularXMotion = engine::JointMotion::Limited;
            j->lowAngularXLimit = 10.0f;
            j->highAngularXLimit = 45.0f;
            j->bounciness = 0.5f;
            break;
        default: {
            // By the same convention a door opens outwards about up on the left, down on the right.
            const bool left = type == Type::FrontLeftDoor || type == Type::RearLeftDoor;
            // Flipping the axis lets both sides share the range 0 to 90.
            j->axis = left ? glm::vec3(0, 1, 0) : glm::vec3(0, -1, 0);
            j->angularXMotion = engine::JointMotion::Limited;
            j->lowAngularXLimit = 0.0f;
            j->highAngularXLimit = 90.0f;
            j->bounciness = 0.1f;
            break;
        }
    }
    // Comes after the limits and the bumper's shift, so the joint is built from the final
    // settings.
    j->Rebuild();
    // Lets the batch drop the panel from the merged mesh, which would otherwise show it still
    // fixed to the car.
    if (auto* car = node.GetComponentInParent<Car>()) car->MarkPartsChanged();
}

void CarDetachable::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    // The order must match the Type values, since the index is cast straight to Type.
    static const char* names[] = {"FrontBumper",   "RearBumper",     "Hood",         "Trunk",
                                  "FrontLeftDoor", "FrontRightDoor", "RearLeftDoor", "RearRightDoor"};
    if (f.contains("panel")) {
        const auto& p = f["panel"];
        // Out-of-range numbers go to the nearest end: 9 gives RearRightDoor, -1 FrontBumper. An
        // unknown name leaves the type as it was.
        if (p.is_number_integer()) type = static_cast<Type>(std::clamp(p.get<int>(), 0, 7));
        if (p.is_string())
            for (int i = 0; i < 8; ++i)
                if (p.get<std::string>() == names[i]) type = static_cast<Type>(i);
    }
    strength = f.value("strength", strength);
}

}  // namespace game
