#pragma once
// Bullet-side state of the physics components, shared by the .cpp files of engine/physics and
// engine/vehicle only. Nothing outside engine/ includes this header.

#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

namespace engine {

class Collider;
class RigidBody;
class ConfigurableJoint;

// What each Bullet collision object stands for; its user pointer.
struct PhysicsObject {
    enum class Kind { Body, Scenery, Trigger };
    Kind kind = Kind::Scenery;
    RigidBody* body = nullptr;     // Body: the body itself; Trigger: the body carrying it, if any
    Collider* collider = nullptr;  // Scenery and Trigger: the collider
    int layer = 0;
    bool movable = false;  // a dynamic or kinematic body, or a trigger carried by one
    bool dynamic = false;  // a dynamic body, or a trigger carried by one
};

struct ColliderInternal {
    bool registered = false;
    bool queued = false;  // waits in the world's list of colliders to resolve
    RigidBody* owner = nullptr;
    int childIndex = -1;  // position in the owner's compound shape
    bool dirty = true;
    // A static triangle mesh's shape is shared by every collider (in any space) with the same triangles.
    std::shared_ptr<btCollisionShape> shape;
    // Standalone object for scenery and triggers.
    std::unique_ptr<btCollisionObject> object;
    PhysicsObject proxy;
    glm::vec3 lastPosition{0.0f};
    glm::quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct RigidBodyInternal {
    bool registered = false;
    bool dirty = true;
    bool queued = false;  // waits in the world's list of bodies to build
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    // The solid colliders of the built compound, in child order.
    std::vector<Collider*> colliders;
    // Every collider this body owns (triggers too), in the order they joined it.
    std::vector<Collider*> owned;
    // The built joints that hold this body (on either side).
    std::vector<ConfigurableJoint*> joints;
    PhysicsObject proxy;
    // The node pose the world last wrote or read; a different pose means someone moved the node.
    glm::vec3 lastPosition{0.0f};
    glm::quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool hasTarget = false;
    glm::vec3 targetPosition{0.0f};
    glm::quat targetRotation{1.0f, 0.0f, 0.0f, 0.0f};
    // Velocities at the start of the last step: collision reports describe the approach, not the rebound.
    glm::vec3 preStepVelocity{0.0f};
    glm::vec3 preStepAngularVelocity{0.0f};
    // Values set while no Bullet body exists yet.
    glm::vec3 pendingVelocity{0.0f};
    glm::vec3 pendingAngularVelocity{0.0f};
};

struct JointInternal {
    bool registered = false;
    bool dirty = true;
    bool queued = false;  // waits in the world's list of joints to build
    std::unique_ptr<btGeneric6DofConstraint> constraint;
    RigidBody* builtA = nullptr;
    RigidBody* builtB = nullptr;
};

}  // namespace engine

namespace engine::physics_detail {
void Register(Collider* c);
void Unregister(Collider* c);
void Register(RigidBody* b);
void Unregister(RigidBody* b);
void Register(ConfigurableJoint* j);
void Unregister(ConfigurableJoint* j);
// A changed shape, body or joint: it is rebuilt before the next step or query.
void MarkDirty(Collider* c);
void MarkDirty(RigidBody* b);
void MarkDirty(ConfigurableJoint* j);
// Builds pending bodies and shapes now.
void EnsureBuilt();
btDiscreteDynamicsWorld& World();

inline btVector3 ToBt(const glm::vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return glm::vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const glm::quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}
}  // namespace engine::physics_detail
