#pragma once
// What the physics world reports: contacts of a collision and the hit of a ray. Pointers in these
// records are valid for the duration of the callback or query that hands them out; keep a Handle to
// anything needed later.

#include <glm/glm.hpp>
#include <vector>

namespace engine {

class Collider;
class RigidBody;
class Node;

struct ContactPoint {
    glm::vec3 point{0.0f};    // world position, midway between the two surfaces
    glm::vec3 normal{0.0f};   // unit, pointing from the other object towards the receiving one
    float separation = 0.0f;  // metres; negative while the surfaces overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// One side's view of a collision: everything is about "the other" object, as seen by the receiver.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    RigidBody* rigidbody = nullptr;  // the other body; nullptr for a static collider
    Node* node = nullptr;            // the other body's node, or the static collider's node
    // Velocity of the receiver minus the other's, at the first contact point (m/s).
    glm::vec3 relativeVelocity{0.0f};
    // Total impulse the solver applied to the receiver during the step (N*s), summed over contacts.
    glm::vec3 impulse{0.0f};
    std::vector<ContactPoint> contacts;

    int ContactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts[static_cast<std::size_t>(index)]; }
    // The other node's layer (-1 without a node).
    int Layer() const;
};

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // unit surface normal at the hit, facing the ray
    float distance = 0.0f;   // metres from the ray origin
    Collider* collider = nullptr;
    RigidBody* rigidbody = nullptr;  // the body the collider belongs to, or nullptr
    Node* node = nullptr;            // the collider's node
};

}  // namespace engine
