#pragma once
// A body that the physics world moves (Dynamic), that code moves by position and that pushes others
// (Kinematic), or that never moves (Static). Its shape is made of the colliders on its node and below it
// (down to the next RigidBody). Units: metres, kilograms, seconds; forces in newtons, world space.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/scene/Component.h"

namespace engine {

struct RigidBodyInternal;

enum class BodyType { Dynamic, Kinematic, Static };

class RigidBody : public Component {
  public:
    RigidBody();
    ~RigidBody() override;

    BodyType Type() const { return type_; }
    void SetType(BodyType type);
    bool IsKinematic() const { return type_ == BodyType::Kinematic; }
    float Mass() const { return mass_; }
    void SetMass(float kg);
    // Centre of mass relative to the node, in the node's local space.
    const glm::vec3& CenterOfMass() const { return centerOfMass_; }
    void SetCenterOfMass(const glm::vec3& local);
    glm::vec3 WorldCenterOfMass() const;
    // Velocity damping per second (0 = none).
    float Drag() const { return drag_; }
    void SetDrag(float d);
    float AngularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);
    bool UseGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    // Swept collision for small fast bodies (balls) so they cannot pass through thin walls.
    void SetContinuousCollision(bool on);
    // Bodies at rest fall asleep unless this is off (cars keep it off: their wheels need every step).
    void SetSleepingAllowed(bool allowed);
    bool ContinuousCollision() const { return continuous_; }
    bool SleepingAllowed() const { return sleepingAllowed_; }

    glm::vec3 Velocity() const;
    void SetVelocity(const glm::vec3& metresPerSecond);
    glm::vec3 AngularVelocityRadians() const;  // radians per second, world axes
    void SetAngularVelocityRadians(const glm::vec3& radiansPerSecond);
    // Velocity of the body's material at a world point.
    glm::vec3 PointVelocity(const glm::vec3& worldPoint) const;

    // Forces accumulate until the next step; impulses change velocity at once.
    void AddForce(const glm::vec3& force);
    void AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint);
    void AddTorque(const glm::vec3& torque);
    void AddImpulse(const glm::vec3& impulse);
    void AddImpulseAtPosition(const glm::vec3& impulse, const glm::vec3& worldPoint);

    // Kinematic: the pose reached at the end of the next step (the world derives the velocity that
    // pushes others). Dynamic and static: the same as Teleport.
    void MovePosition(const glm::vec3& worldPosition);
    void MoveRotation(const glm::quat& worldRotation);
    // Puts body and node at once at this pose; velocities stay.
    void Teleport(const glm::vec3& worldPosition, const glm::quat& worldRotation);
    // Recomputes the inertia from the current shape and mass.
    void ResetInertiaTensor();
    float InverseMass() const;
    // World-space inverse inertia tensor (zero for kinematic and static bodies).
    glm::mat3 InverseInertiaWorld() const;
    bool IsSleeping() const;
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

    RigidBodyInternal& Internal() { return *internal_; }
    const RigidBodyInternal& Internal() const { return *internal_; }

  private:
    BodyType type_ = BodyType::Dynamic;
    float mass_ = 1.0f;
    glm::vec3 centerOfMass_{0.0f};
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool continuous_ = false;
    bool sleepingAllowed_ = true;
    std::unique_ptr<RigidBodyInternal> internal_;
};

}  // namespace engine
