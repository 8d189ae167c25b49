/*
 * Stores collider settings from setters and template data and tells the physics world when they
 * change. OnEnable() queues a collider for the next build and OnDisable() takes it out; Rebuild(),
 * which each setter ends in when something changes, has no effect on an unregistered collider.
 * ReadFields() writes the members directly without asking for a rebuild, and the shapes' overrides
 * run the base version before their own fields.
 */
#include "engine/physics/Collider.h"

#include "engine/assets/Template.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace engine {

DORVEK_COMPONENT(BoxCollider);
DORVEK_COMPONENT(SphereCollider);
DORVEK_COMPONENT(CapsuleCollider);
DORVEK_COMPONENT(ConvexHullCollider);
DORVEK_COMPONENT(MeshCollider);

Collider::Collider() : internal_(std::make_unique<ColliderInternal>()) {}
Collider::~Collider() {
    // Returns at once if OnDisable() came first. internal_ is still alive here, since members are
    // destroyed after this body.
    physics_detail::Unregister(this);
}

void Collider::OnEnable() {
    physics_detail::Register(this);
}
void Collider::OnDisable() {
    physics_detail::Unregister(this);
}

void Collider::Rebuild() {
    physics_detail::MarkDirty(this);
}

void Collider::SetTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    // A solid shape is part of its body's compound while a trigger has a Bullet object of its own,
    // so switching needs a rebuild, not just a flag.
    Rebuild();
}

void Collider::SetCenter(const glm::vec3& c) {
    center_ = c;
    Rebuild();
}

void Collider::SetFriction(float f) {
    friction_ = std::max(0.0f, f);
    Rebuild();
}

void Collider::SetBounciness(float b) {
    bounciness_ = std::clamp(b, 0.0f, 1.0f);
    Rebuild();
}

RigidBody* Collider::AttachedRigidbody() const {
    // Owners are worked out in Build(), so a queued collider asks for one first. While physics
    // reports run, that call returns at once and the stored owner is given.
    if (internal_->registered && internal_->dirty) physics_detail::EnsureBuilt();
    return internal_->owner;
}

Node& Collider::ReportNode() const {
    return GetNode();
}

void Collider::ReadFields(const Json& f, TemplateLinker&) {
    isTrigger_ = f.value("isTrigger", isTrigger_);
    if (f.contains("center")) center_ = JsonVec3(f["center"]);
    friction_ = std::max(0.0f, f.value("friction", friction_));
    bounciness_ = std::clamp(f.value("bounciness", bounciness_), 0.0f, 1.0f);
}

void BoxCollider::ReadFields(const Json& f, TemplateLinker& l) {
    Collider::ReadFields(f, l);
    if (f.contains("size")) size = JsonVec3(f["size"], size);
}

void SphereCollider::ReadFields(const Json& f, TemplateLinker& l) {
    Collider::ReadFields(f, l);
    radius = f.value("radius", radius);
}

void CapsuleCollider::ReadFields(const Json& f, TemplateLinker& l) {
    Collider::ReadFields(f, l);
    radius = f.value("radius", radius);
    height = f.value("height", height);
    direction = f.value("direction", direction);
}

namespace {
std::vector<glm::vec3> ReadPoints(const Json& j) {
    std::vector<glm::vec3> out;
    // Anything but an array gives an empty list, which then replaces the points or vertices held
    // before.
    if (!j.is_array()) return out;
    for (auto& p : j) out.push_back(JsonVec3(p));
    return out;
}
}  // namespace

void ConvexHullCollider::ReadFields(const Json& f, TemplateLinker& l) {
    Collider::ReadFields(f, l);
    if (f.contains("points")) points = ReadPoints(f["points"]);
}

void MeshCollider::ReadFields(const Json& f, TemplateLinker& l) {
    Collider::ReadFields(f, l);
    if (f.contains("vertices")) vertices = ReadPoints(f["vertices"]);
    if (f.contains("indices") && f["indices"].is_array()) {
        indices.clear();
        for (auto& i : f["indices"])
            if (i.is_number_unsigned()) indices.push_back(i.get<std::uint32_t>());
    }
}

}  // namespace engine
