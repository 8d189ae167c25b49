#pragma once
// The physics world: one Bullet world per process, stepped once per fixed step from
// Engine::OnPhysicsStep (after the components' OnFixedUpdate, so forces they add apply to that step).
// After the step the world writes moved bodies back to their nodes and reports, in this order,
// trigger exits/enters/stays and collision exits/enters/stays to the components of the nodes involved.
//
// Bodies and colliders join the world when their components are enabled and leave when disabled; the
// world sorts out which colliders make up which body lazily, before the next step or query, looking
// only at what changed (a collider's body is the nearest enabled body at or above its node when the
// collider or that body joins; reparenting a node with colliders afterwards needs Collider::Rebuild). Moving
// a node of a body by its Transform teleports the body (velocities kept), as editors and tools expect.
//
// Layers: each object collides according to the matrix over engine::Layers (every pair collides by
// default). A body's layer is its own node's; a collider without a body (static or trigger) uses its
// node's layer. Layer changes are picked up at the next step.

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/physics/Collision.h"

namespace engine {

class RigidBody;

enum class QueryTriggers { Ignore, Collide };

struct RaycastOptions {
    std::uint32_t layerMask = 0xFFFFFFFFu;
    QueryTriggers triggers = QueryTriggers::Ignore;
    const RigidBody* ignoreBody = nullptr;  // a body (with its colliders) the ray passes through
};

class Physics {
  public:
    static glm::vec3 Gravity();
    static void SetGravity(const glm::vec3& metresPerSecond2);

    // The layer collision matrix (symmetric).
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    // The layers that `layer` collides with, as a mask.
    static std::uint32_t CollisionMask(int layer);

    // The closest hit along the ray within maxDistance metres; false without one. `direction` need not
    // be normalised (a zero direction hits nothing).
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                        RaycastHit& hit, const RaycastOptions& options = {});
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                        RaycastHit& hit, std::uint32_t layerMask) {
        RaycastOptions o;
        o.layerMask = layerMask;
        return Raycast(origin, direction, maxDistance, hit, o);
    }

    // The first hit of a sphere of `radius` metres swept from `origin` along `direction` within
    // maxDistance metres: hit.distance is how far the centre got (the sphere touching, not inside),
    // hit.point where it touched. False without a hit; a sphere that starts touching something
    // reports it at distance 0.
    static bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                           float maxDistance, RaycastHit& hit, const RaycastOptions& options = {});

    // Steps the world by `dt` seconds (the frame loop calls this; tests may too).
    static void Step(float dt);
    // Applies pending structure changes and node moves without stepping. Queries do this themselves once
    // per frame and per step; call it after moving nodes by hand when a query in the same frame must see it.
    static void SyncTransforms();
    // Applies pending structure changes only (bodies, shapes and joints that were added, removed or
    // changed); their cost depends on what changed, not on what the world holds.
    static void ApplyStructureChanges();

    // Counts for tests and the debug overlay.
    static int BodyCount();
    static int ColliderCount();
    static long long StepCount();

    // Restores gravity and the matrix. Every physics component must be gone already (Engine::Reset
    // destroys them).
    static void ResetForTests();
};

}  // namespace engine
