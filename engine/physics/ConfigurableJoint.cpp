/*
 * Holds a joint's settings and passes its lifetime on to the physics world, which makes the Bullet
 * constraint later. OnEnable() and Rebuild() only queue the joint, so internal_ has no constraint
 * until a build finds the body on this node. ReadFields() fills the settings from template data
 * and leaves the link to the other body to a deferred step.
 */
#include "engine/physics/ConfigurableJoint.h"

#include "engine/assets/Template.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace engine {

DORVEK_COMPONENT(ConfigurableJoint);

ConfigurableJoint::ConfigurableJoint() : internal_(std::make_unique<JointInternal>()) {}
ConfigurableJoint::~ConfigurableJoint() {
    // Takes the constraint out of the world before internal_ frees it.
    physics_detail::Unregister(this);
}

void ConfigurableJoint::OnEnable() {
    physics_detail::Register(this);
}
void ConfigurableJoint::OnDisable() {
    physics_detail::Unregister(this);
}

void ConfigurableJoint::Rebuild() {
    physics_detail::MarkDirty(this);
}

glm::vec3 ConfigurableJoint::CurrentAngles() const {
    auto* c = internal_->constraint.get();
    if (!c) return glm::vec3(0.0f);
    // Bullet caches the angles, so they are worked out again from the bodies' present poses before
    // they are read.
    c->calculateTransforms();
    return glm::degrees(glm::vec3(c->getAngle(0), c->getAngle(1), c->getAngle(2)));
}

namespace {
JointMotion ReadMotion(const Json& f, const char* key, JointMotion fallback) {
    // A missing key and an unknown word both keep the fallback; the match is case-sensitive.
    std::string v = f.value(key, std::string());
    if (v == "Locked") return JointMotion::Locked;
    if (v == "Limited") return JointMotion::Limited;
    if (v == "Free") return JointMotion::Free;
    return fallback;
}
}  // namespace

void ConfigurableJoint::ReadFields(const Json& f, TemplateLinker& linker) {
    if (f.contains("anchor")) anchor = JsonVec3(f["anchor"]);
    if (f.contains("connectedAnchor")) {
        connectedAnchor = JsonVec3(f["connectedAnchor"]);
        // A given anchor turns auto-configuration off, unless the template also sets
        // autoConfigureConnectedAnchor to true; the build then overwrites the anchor.
        autoConfigureConnectedAnchor = false;
    }
    autoConfigureConnectedAnchor = f.value("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
    if (f.contains("axis")) axis = JsonVec3(f["axis"], axis);
    if (f.contains("secondaryAxis")) secondaryAxis = JsonVec3(f["secondaryAxis"], secondaryAxis);
    xMotion = ReadMotion(f, "xMotion", xMotion);
    yMotion = ReadMotion(f, "yMotion", yMotion);
    zMotion = ReadMotion(f, "zMotion", zMotion);
    angularXMotion = ReadMotion(f, "angularXMotion", angularXMotion);
    angularYMotion = ReadMotion(f, "angularYMotion", angularYMotion);
    angularZMotion = ReadMotion(f, "angularZMotion", angularZMotion);
    linearLimit = f.value("linearLimit", linearLimit);
    lowAngularXLimit = f.value("lowAngularXLimit", lowAngularXLimit);
    highAngularXLimit = f.value("highAngularXLimit", highAngularXLimit);
    angularYLimit = f.value("angularYLimit", angularYLimit);
    angularZLimit = f.value("angularZLimit", angularZLimit);
    bounciness = f.value("bounciness", bounciness);
    enableCollision = f.value("enableCollision", enableCollision);
    if (f.contains("connectedBody") && f["connectedBody"].is_string()) {
        std::string path = f["connectedBody"].get<std::string>();
        // linker is captured by reference and must still exist when this step runs. A path that
        // finds no RigidBody leaves connectedBody unchanged.
        linker.Defer([this, path, &linker] {
            if (auto* rb = linker.FindComponent<RigidBody>(path)) connectedBody = HandleOf(rb);
        });
    }
}

}  // namespace engine
