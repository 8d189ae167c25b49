/*
 * Wraps a Bullet rigid body as a scene component, where the physics world builds the Bullet body
 * on demand. Settings live in the component's own members, so they can be changed before a body
 * exists; setters then either push the value into the built body or mark it dirty for a rebuild.
 * Calls that need the real body go through Built, which brings pending changes up to date first
 * and may return null. Node poses refer to the node's origin while Bullet's refer to the centre of
 * mass, and Teleport converts between the two.
 */
#include "engine/physics/RigidBody.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace engine {

using physics_detail::ToBt;
using physics_detail::ToGlm;

DORVEK_COMPONENT(RigidBody);

RigidBody::RigidBody() : internal_(std::make_unique<RigidBodyInternal>()) {}
RigidBody::~RigidBody() {
    // Runs before internal_ is destroyed, so the world lets go of the Bullet objects while they
    // still exist. It may follow an earlier Unregister from OnDisable.
    physics_detail::Unregister(this);
}

namespace {
// A non-finite value would poison the whole Bullet world, so it is refused (and logged a few times).
bool Finite(const glm::vec3& v, const char* what) {
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return true;
    static int logged = 0;
    if (logged < 10) {
        ++logged;
        Log::Error(std::string("[Physics] Ignored a non-finite ") + what);
    }
    return false;
}
bool Finite(const glm::quat& q, const char* what) {
    return Finite(glm::vec3(q.x, q.y, q.z), what) && std::isfinite(q.w);
}

// The const_cast lets const getters trigger a pending build. A component that is not registered
// builds nothing, so callers must handle null.
btRigidBody* Built(const RigidBody& rb) {
    auto& in = const_cast<RigidBody&>(rb).Internal();
    if (in.registered && (!in.body || in.dirty)) physics_detail::EnsureBuilt();
    return in.body.get();
}
}  // namespace

void RigidBody::OnEnable() {
    physics_detail::Register(this);
}
void RigidBody::OnDisable() {
    physics_detail::Unregister(this);
}

void RigidBody::SetType(BodyType type) {
    if (type_ == type) return;
    type_ = type;
    physics_detail::MarkDirty(this);
}

void RigidBody::SetMass(float kg) {
    // The lower bound keeps 1 / mass finite: SetMass(0) stores 0.0001, an inverse mass of about
    // 10000. Inertia depends on mass and is recomputed below without rebuilding the body.
    mass_ = std::max(kg, 0.0001f);
    if (auto* b = internal_->body.get(); b && type_ == BodyType::Dynamic) {
        btVector3 inertia(0, 0, 0);
        b->getCollisionShape()->calculateLocalInertia(mass_, inertia);
        b->setMassProps(mass_, inertia);
        b->updateInertiaTensor();
    }
}

void RigidBody::SetCenterOfMass(const glm::vec3& local) {
    centerOfMass_ = local;
    physics_detail::MarkDirty(this);
}

glm::vec3 RigidBody::WorldCenterOfMass() const {
    if (auto* b = Built(*this)) return ToGlm(b->getCenterOfMassPosition());
    auto& t = GetTransform();
    // Without a body the same point comes from the node: scale the offset, rotate it, then add the
    // position. With offset (0, 1, 0), scale 2, no rotation and position (5, 0, 0) this gives (5,
    // 2, 0).
    return t.Position() + t.Rotation() * (centerOfMass_ * t.LossyScale());
}

void RigidBody::SetDrag(float d) {
    drag_ = std::max(0.0f, d);
    // Bullet takes both dampings in one call, so the angular one is passed along unchanged. Its
    // damping is a fraction from 0 to 1: a drag of 3 is stored as 3 but acts as 1.
    if (auto* b = internal_->body.get())
        b->setDamping(std::clamp(drag_, 0.0f, 1.0f), std::clamp(angularDrag_, 0.0f, 1.0f));
}

void RigidBody::SetAngularDrag(float d) {
    angularDrag_ = std::max(0.0f, d);
    if (auto* b = internal_->body.get())
        b->setDamping(std::clamp(drag_, 0.0f, 1.0f), std::clamp(angularDrag_, 0.0f, 1.0f));
}

void RigidBody::SetUseGravity(bool use) {
    useGravity_ = use;
    // Gravity is set per body here, so a zero vector switches it off for this one alone.
    if (auto* b = internal_->body.get())
        b->setGravity(use ? physics_detail::World().getGravity() : btVector3(0, 0, 0));
}

void RigidBody::SetContinuousCollision(bool on) {
    continuous_ = on;
    if (auto* b = Built(*this)) {
        btVector3 c;
        btScalar r = 0.5f;
        b->getCollisionShape()->getBoundingSphere(c, r);
        // Bullet sweeps the body only when it moves further than the threshold in one step, and a
        // threshold of 0 turns sweeping off. A ball of bounding radius 0.2 m is swept beyond 0.1 m
        // per step, with a 0.1 m sphere.
        b->setCcdMotionThreshold(on ? r * 0.5f : 0.0f);
        b->setCcdSweptSphereRadius(on ? r * 0.5f : 0.0f);
    }
}

void RigidBody::SetSleepingAllowed(bool allowed) {
    sleepingAllowed_ = allowed;
    if (auto* b = Built(*this)) {
        if (type_ == BodyType::Kinematic) return;
        // The state must be forced, because Bullet's plain setter refuses to leave
        // DISABLE_DEACTIVATION. For the same reason the activate call below does not undo that
        // state.
        b->forceActivationState(allowed ? ACTIVE_TAG : DISABLE_DEACTIVATION);
        b->activate(true);
    }
}

glm::vec3 RigidBody::Velocity() const {
    if (auto* b = Built(*this)) return ToGlm(b->getLinearVelocity());
    return internal_->pendingVelocity;
}

void RigidBody::SetVelocity(const glm::vec3& v) {
    if (!Finite(v, "velocity")) return;

    if (auto* b = Built(*this)) {
        b->setLinearVelocity(ToBt(v));
        // Bullet does not move a sleeping body, so a real velocity has to wake it. Setting zero
        // leaves a resting body asleep.
        if (glm::dot(v, v) > 0.0f) b->activate(true);
    } else {
        internal_->pendingVelocity = v;
    }
}

glm::vec3 RigidBody::AngularVelocityRadians() const {
    if (auto* b = Built(*this)) return ToGlm(b->getAngularVelocity());
    return internal_->pendingAngularVelocity;
}

void RigidBody::SetAngularVelocityRadians(const glm::vec3& w) {
    if (!Finite(w, "angular velocity")) return;

    if (auto* b = Built(*this)) {
        b->setAngularVelocity(ToBt(w));
        if (glm::dot(w, w) > 0.0f) b->activate(true);
    } else {
        internal_->pendingAngularVelocity = w;
    }
}

glm::vec3 RigidBody::PointVelocity(const glm::vec3& p) const {
    // Bullet wants the offset from the centre of mass in world axes and returns v + w x r.
    // Spinning at 2 rad/s about y, a point 3 m along x adds (0, 0, -6).
    if (auto* b = Built(*this))
        return ToGlm(b->getVelocityInLocalPoint(ToBt(p) - b->getCenterOfMassPosition()));
    return glm::vec3(0.0f);
}

void RigidBody::AddForce(const glm::vec3& f) {
    if (!Finite(f, "force")) return;

    // Without a built dynamic body the force is dropped, not kept for later as velocities are.
    if (auto* b = Built(*this); b && type_ == BodyType::Dynamic) {
        b->applyCentralForce(ToBt(f));
        b->activate();
    }
}

void RigidBody::AddForceAtPosition(const glm::vec3& f, const glm::vec3& p) {
    if (!Finite(f, "force") || !Finite(p, "force position")) return;

    if (auto* b = Built(*this); b && type_ == BodyType::Dynamic) {
        // The offset from the centre of mass gives the torque r x f: 10 N upwards at 2 m along x
        // yields 20 Nm about z.
        b->applyForce(ToBt(f), ToBt(p) - b->getCenterOfMassPosition());
        b->activate();
    }
}

void RigidBody::AddTorque(const glm::vec3& t) {
    if (!Finite(t, "torque")) return;

    if (auto* b = Built(*this); b && type_ == BodyType::Dynamic) {
        b->applyTorque(ToBt(t));
        b->activate();
    }
}

void RigidBody::AddImpulse(const glm::vec3& i) {
    if (!Finite(i, "impulse")) return;

    if (auto* b = Built(*this); b && type_ == BodyType::Dynamic) {
        // The velocity changes at once by impulse / mass, so 10 Ns on 2 kg adds 5 m/s.
        b->applyCentralImpulse(ToBt(i));
        b->activate();
    }
}

void RigidBody::AddImpulseAtPosition(const glm::vec3& i, const glm::vec3& p) {
    if (!Finite(i, "impulse") || !Finite(p, "impulse position")) return;

    if (auto* b = Built(*this); b && type_ == BodyType::Dynamic) {
        b->applyImpulse(ToBt(i), ToBt(p) - b->getCenterOfMassPosition());
        b->activate();
    }
}

void RigidBody::MovePosition(const glm::vec3& p) {
    if (!Finite(p, "position")) return;

    if (type_ == BodyType::Kinematic) {
        auto& in = *internal_;
        // The first move since the last target takes the other half of the pose from the node;
        // later ones keep it, so MovePosition and MoveRotation combine in either order.
        if (!in.hasTarget) in.targetRotation = GetTransform().Rotation();
        in.targetPosition = p;
        in.hasTarget = true;
        return;
    }
    Teleport(p, GetTransform().Rotation());
}

void RigidBody::MoveRotation(const glm::quat& r) {
    if (!Finite(r, "rotation")) return;

    if (type_ == BodyType::Kinematic) {
        auto& in = *internal_;
        if (!in.hasTarget) in.targetPosition = GetTransform().Position();
        in.targetRotation = glm::normalize(r);
        in.hasTarget = true;
        return;
    }
    Teleport(GetTransform().Position(), r);
}

void RigidBody::Teleport(const glm::vec3& p, const glm::quat& r) {
    if (!Finite(p, "position") || !Finite(r, "rotation")) return;

    auto& t = GetTransform();
    t.SetPositionAndRotation(p, glm::normalize(r));
    auto& in = *internal_;
    // A target left from an earlier kinematic move would otherwise compete with the new pose.
    in.hasTarget = false;
    if (auto* b = Built(*this)) {
        glm::quat rot = t.Rotation();
        glm::vec3 com = centerOfMass_ * t.LossyScale();
        // Bullet's transform sits at the centre of mass. With offset (0, -0.5, 0), no rotation and
        // the node at y = 3, the body goes to y = 2.5.
        btTransform tr(ToBt(rot), ToBt(t.Position() + rot * com));
        b->setWorldTransform(tr);
        b->setInterpolationWorldTransform(tr);
        b->activate(true);
        // Refreshes the bounds so queries before the next step find the body at its new place. A
        // body outside the broadphase has no handle and no bounds to refresh.
        if (b->getBroadphaseHandle()) physics_detail::World().updateSingleAabb(b);
        // Recording the pose keeps the world from taking this move for someone else moving the
        // node.
        in.lastPosition = t.Position();
        in.lastRotation = rot;
    }
}

void RigidBody::ResetInertiaTensor() {
    // Going through Built means pending shape changes count in the new inertia, unlike SetMass,
    // which uses the body as it stands.
    if (auto* b = Built(*this); b && type_ == BodyType::Dynamic) {
        btVector3 inertia(0, 0, 0);
        b->getCollisionShape()->calculateLocalInertia(mass_, inertia);
        b->setMassProps(mass_, inertia);
        b->updateInertiaTensor();
    }
}

float RigidBody::InverseMass() const {
    if (auto* b = Built(*this)) return b->getInvMass();
    return type_ == BodyType::Dynamic ? 1.0f / mass_ : 0.0f;
}

glm::mat3 RigidBody::InverseInertiaWorld() const {
    glm::mat3 m(0.0f);
    if (auto* b = Built(*this)) {
        const btMatrix3x3& i = b->getInvInertiaTensorWorld();
        // glm indexes column first and Bullet row first, hence the swapped indices.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m[c][r] = i[r][c];
    }
    return m;
}

bool RigidBody::IsSleeping() const {
    auto* b = Built(*this);
    return b && b->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::WakeUp() {
    if (auto* b = Built(*this)) b->activate(true);
}

void RigidBody::ReadFields(const Json& f, TemplateLinker&) {
    // "type" names the component itself in a template, so the body type has its own key.
    std::string type = f.value("bodyType", std::string("Dynamic"));
    // A missing or unknown body type becomes Dynamic, whereas the other fields keep their current
    // value when their key is absent.
    type_ = type == "Kinematic" ? BodyType::Kinematic
            : type == "Static"  ? BodyType::Static
                                : BodyType::Dynamic;
    mass_ = std::max(0.0001f, f.value("mass", mass_));
    drag_ = f.value("drag", drag_);
    angularDrag_ = f.value("angularDrag", angularDrag_);
    useGravity_ = f.value("useGravity", useGravity_);
    continuous_ = f.value("continuous", continuous_);
    if (f.contains("centerOfMass")) centerOfMass_ = JsonVec3(f["centerOfMass"]);
}

}  // namespace engine
