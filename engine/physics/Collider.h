#pragma once
// Colliders give a node a physical shape. A collider belongs to the nearest enabled RigidBody on its
// node or above it; without one it is static scenery. A trigger collider never pushes anything: it
// reports OnTriggerEnter/Stay/Exit to the components of its node (and of its body's node), and to the
// other side's, once per fixed step while the two overlap. Triggers fire only where at least one side
// can move (a body, or a trigger carried by one), and never against static solid scenery.
//
// Shapes are in the node's local space, scaled by the node's world scale when the world (re)builds them.
// Changing a shape after it joined the world needs Rebuild().

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class RigidBody;
struct ColliderInternal;

enum class ShapeKind { Box, Sphere, Capsule, ConvexHull, TriangleMesh };

class Collider : public Component {
  public:
    Collider();
    ~Collider() override;

    bool IsTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);
    // Local offset of the shape's centre from the node.
    const glm::vec3& Center() const { return center_; }
    void SetCenter(const glm::vec3& c);
    // Surface material: Coulomb friction (pairs use the mean) and bounciness 0..1 (pairs use the larger).
    float Friction() const { return friction_; }
    void SetFriction(float f);
    float Bounciness() const { return bounciness_; }
    void SetBounciness(float b);

    // The body this collider moves with (nullptr for scenery and before the world sorted it out).
    RigidBody* AttachedRigidbody() const;
    // The node whose layer and components stand for this collider in reports.
    Node& ReportNode() const;

    virtual ShapeKind Kind() const = 0;
    // Asks the world to rebuild this shape (and its body) before the next step.
    void Rebuild();

    void OnEnable() override;
    void OnDisable() override;
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

    ColliderInternal& Internal() { return *internal_; }

  private:
    bool isTrigger_ = false;
    glm::vec3 center_{0.0f};
    float friction_ = 0.6f;
    float bounciness_ = 0.0f;
    std::unique_ptr<ColliderInternal> internal_;
};

class BoxCollider : public Collider {
  public:
    ShapeKind Kind() const override { return ShapeKind::Box; }
    // Full edge lengths (metres).
    glm::vec3 size{1.0f};
    void ReadFields(const Json& fields, TemplateLinker& linker) override;
};

class SphereCollider : public Collider {
  public:
    ShapeKind Kind() const override { return ShapeKind::Sphere; }
    float radius = 0.5f;
    void ReadFields(const Json& fields, TemplateLinker& linker) override;
};

class CapsuleCollider : public Collider {
  public:
    ShapeKind Kind() const override { return ShapeKind::Capsule; }
    float radius = 0.5f;
    float height = 2.0f;  // total, caps included
    int direction = 1;    // 0 x, 1 y, 2 z
    void ReadFields(const Json& fields, TemplateLinker& linker) override;
};

// The convex hull of a point cloud; works on any body.
class ConvexHullCollider : public Collider {
  public:
    ShapeKind Kind() const override { return ShapeKind::ConvexHull; }
    std::vector<glm::vec3> points;
    void ReadFields(const Json& fields, TemplateLinker& linker) override;
};

// A triangle mesh for static scenery (roads, terrain). On a moving body it stands in as the convex hull
// of its vertices, with a logged warning, because concave moving shapes are not supported.
class MeshCollider : public Collider {
  public:
    ShapeKind Kind() const override { return ShapeKind::TriangleMesh; }
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle
    void ReadFields(const Json& fields, TemplateLinker& linker) override;
};

}  // namespace engine
