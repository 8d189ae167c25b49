#pragma once
// A joint between the body on this node and `connectedBody` (or the world when it has none), with each
// of the six degrees of freedom locked, limited or free. Angular limits are in degrees about the joint's
// axes: x is `axis`, y is `secondaryAxis`, z their cross product. Limits bounce back with `bounciness`
// (0 stops dead, 1 returns all the speed). Anchors are in the local space of each body's node.

#include <glm/glm.hpp>
#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {

class RigidBody;
struct JointInternal;

enum class JointMotion { Locked, Limited, Free };

class ConfigurableJoint : public Component {
  public:
    ConfigurableJoint();
    ~ConfigurableJoint() override;

    Handle<RigidBody> connectedBody;
    glm::vec3 anchor{0.0f};
    // Where the anchor sits on the connected body; computed from the bodies' poses when the joint is
    // made if autoConfigureConnectedAnchor is on.
    glm::vec3 connectedAnchor{0.0f};
    bool autoConfigureConnectedAnchor = true;
    glm::vec3 axis{1.0f, 0.0f, 0.0f};
    glm::vec3 secondaryAxis{0.0f, 1.0f, 0.0f};

    JointMotion xMotion = JointMotion::Locked, yMotion = JointMotion::Locked, zMotion = JointMotion::Locked;
    float linearLimit = 0.0f;  // metres, symmetric, for Limited linear axes
    JointMotion angularXMotion = JointMotion::Free, angularYMotion = JointMotion::Free,
                angularZMotion = JointMotion::Free;
    float lowAngularXLimit = -45.0f, highAngularXLimit = 45.0f;  // degrees
    float angularYLimit = 45.0f;                                 // degrees, symmetric, below 90
    float angularZLimit = 45.0f;                                 // degrees, symmetric
    float bounciness = 0.0f;
    bool enableCollision = false;  // between the two jointed bodies

    // The current angle about each joint axis, degrees (0 before the joint exists).
    glm::vec3 CurrentAngles() const;
    // Applies changed settings at the next step.
    void Rebuild();

    void OnEnable() override;
    void OnDisable() override;
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

    JointInternal& Internal() { return *internal_; }

  private:
    std::unique_ptr<JointInternal> internal_;
};

}  // namespace engine
