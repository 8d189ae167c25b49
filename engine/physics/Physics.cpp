/*
 * Runs the rigid body simulation on Bullet and keeps it in step with the scene's nodes. Components
 * register in the current space's WorldState and are queued; Build turns queued changes into
 * Bullet objects, colliders before bodies before joints. A fixed step builds, copies node poses in
 * (PreStep), simulates, copies dynamic bodies' poses back (PostStep), then compares contacts with
 * those of the step before to send enter, stay and exit reports. Ray and sphere queries sync the
 * world when it is stale and share one filter. A Bullet object's user pointer leads from a hit or
 * contact back to its component.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory_resource>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Space.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/PoseInterpolation.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"

namespace engine {

using physics_detail::ToBt;
using physics_detail::ToGlm;

int Collision::Layer() const {
    return node ? node->Layer() : -1;
}

namespace {

// Points further apart than this are kept by Bullet for warm starting but are not touching.
constexpr float kTouchDistance = 0.01f;
const glm::vec3 kDefaultGravity(0.0f, -9.81f, 0.0f);

// Replaces Bullet's product rule with the mean: 0.6 against 0.2 gives 0.4, where the product would
// give 0.12.
btScalar CombineFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * 0.5f;
}
// The larger value wins, so a ball with 0.8 still bounces on ground with 0; Bullet's own product
// would give 0.
btScalar CombineRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return std::max(a->getRestitution(), b->getRestitution());
}

// The user pointer is the proxy record inside the component's internal data, set by
// BuildStandalone and BuildBody. It stays meaningful only while that component's internal data
// lives.
PhysicsObject* ObjectOf(const btCollisionObject* o) {
    return o ? static_cast<PhysicsObject*>(o->getUserPointer()) : nullptr;
}

// Bullet asks this when two bounding boxes start to overlap. Installing it replaces the built-in
// group and mask test, so that test is repeated here, and both sides must accept the other.
struct LayerFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0) return false;
        if ((p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) return false;
        const PhysicsObject* a = ObjectOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const PhysicsObject* b = ObjectOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        // An object without a record of ours is judged by its layers alone.
        if (!a || !b) return true;
        // Something must move for a pair to matter: a dynamic body, or a trigger that a moving body carries.
        bool anyTrigger = a->kind == PhysicsObject::Kind::Trigger || b->kind == PhysicsObject::Kind::Trigger;
        // Two kinematic bodies are refused here, and so is a kinematic body against scenery; a
        // fixed trigger against a kinematic body passes, because one side is a trigger and one is
        // movable.
        if (!(a->dynamic || b->dynamic || (anyTrigger && (a->movable || b->movable)))) return false;
        // A body never meets its own triggers.
        if (a->body && a->body == b->body) return false;
        // Triggers ignore solid scenery: a car's sensor would otherwise touch every road triangle under it
        // each step, and nothing listens for that.
        if ((a->kind == PhysicsObject::Kind::Trigger && b->kind == PhysicsObject::Kind::Scenery) ||
            (b->kind == PhysicsObject::Kind::Trigger && a->kind == PhysicsObject::Kind::Scenery))
            return false;
        return true;
    }
};

// Trigger pairs are keyed by their two colliders and collision pairs by their two PhysicsObject
// records. Untyped pointers let both sorts share one map.
struct PairKey {
    const void* a;
    const void* b;
    bool operator==(const PairKey&) const = default;
};
// Aligned addresses have equal low bits, so higher bits of the second pointer are folded down
// before the two are mixed.
struct PairKeyHash {
    std::size_t operator()(const PairKey& k) const {
        auto x = reinterpret_cast<std::uintptr_t>(k.a);
        auto y = reinterpret_cast<std::uintptr_t>(k.b);
        return std::hash<std::uintptr_t>()(x * 31u + (y ^ (y >> 7)));
    }
};
// Orders the pointers so that (a, b) and (b, a) give the same key; Bullet may hand over the two
// sides of a pair in either order.
PairKey MakeKey(const void* a, const void* b) {
    return a < b ? PairKey{a, b} : PairKey{b, a};
}

// What is remembered of a touching pair from step to step. lastStep decides between enter, stay
// and exit. The raw object pointers lead into the components' internal data, so the handles must
// still resolve before those pointers are followed.
struct PairState {
    long long lastStep = 0;
    bool trigger = false;
    Handle<Collider> colliderA, colliderB;  // triggers: the two colliders
    Handle<Component> sideA, sideB;         // collisions: the body or scenery collider of each side
    PhysicsObject* objectA = nullptr;
    PhysicsObject* objectB = nullptr;
};

// Per-step collision record for one pair, oriented from side A.
struct StepCollision {
    // Records are reused from step to step: the manifold list is cleared, not freed, so its
    // capacity survives. The manifold pointers belong to Bullet's dispatcher and mean nothing
    // after the step that filled them.
    PairKey key;
    PhysicsObject* a;
    PhysicsObject* b;
    std::vector<const btPersistentManifold*> manifolds;
};

// The simulation of one space. The world holds pointers to the configuration, dispatcher,
// broadphase and solver, so these are declared before it and destroyed after it.
struct WorldState {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    LayerFilter filter;

    // The registered components, as plain pointers that own nothing. Register adds to these lists
    // and Unregister must take the component out before it is freed, since PreStep and PostStep
    // walk them.
    std::vector<Collider*> colliders;
    std::vector<RigidBody*> bodies;
    std::vector<ConfigurableJoint*> joints;
    // Structure work waiting for the next build. Only what changed is looked at, so adding or removing
    // a car costs the same whatever else the world holds.
    std::vector<Collider*> queuedColliders;
    std::vector<RigidBody*> queuedBodies;
    std::vector<ConfigurableJoint*> queuedJoints;
    // Joints that could not be built because a body of theirs is missing; retried when bodies are built.
    std::vector<ConfigurableJoint*> waitingJoints;
    // Build swaps each queue with its partner here and walks the partner. Work queued during the
    // walk then lands in the emptied queue instead of growing the list being iterated, and both
    // buffers keep their capacity.
    std::vector<Collider*> resolving;
    std::vector<RigidBody*> building;
    std::vector<ConfigurableJoint*> joining;
    // Scratch list of the non-trigger colliders of the body being built.
    std::vector<Collider*> solid;
    // Set whenever something is queued, so Build can return at once when there is nothing to do
    // and queries know that they have to sync.
    bool dirty = true;
    bool inBuild = false;
    // True from the start of Step until the poses are written back; Step, SyncTransforms and
    // ApplyStructureChanges do nothing while it is set.
    bool stepping = false;
    bool dispatching = false;  // reports are running: bodies must not be rebuilt under them
    // The frame and step of the last sync made for a query. Starting at -1, which no step count
    // equals, makes the first query sync.
    long long syncedFrame = -1;
    long long syncedStep = -1;
    long long stepCount = 0;
    // One row per layer with one bit per other layer; a set bit means the two may meet.
    // IgnoreLayerCollision writes both rows of a pair, which keeps the matrix symmetric.
    std::array<std::uint32_t, Layers::Count> matrix{};
    // Asks the next PreStep to write new masks into the objects already in the world.
    bool matrixChanged = false;

    // Pairs start and end touching all the time (cars meet kerbs, triggers, each other): the map's
    // nodes come from a pool that keeps what ended pairs gave back, so a steady step allocates nothing.
    std::pmr::unsynchronized_pool_resource pairPool;
    // Declared after the pool because its nodes must go back there before the pool itself is
    // destroyed.
    std::pmr::unordered_map<PairKey, PairState, PairKeyHash> pairs{&pairPool};
    std::vector<StepCollision> stepCollisions;
    // Only the first stepCollisionCount records belong to the current step; those behind them are
    // kept for their buffers.
    std::size_t stepCollisionCount = 0;
    struct TriggerEvent {
        int kind;  // 0 enter, 1 stay, 2 exit
        Handle<Collider> a, b;
    };
    std::vector<TriggerEvent> triggerEvents;
    struct CollisionEvent {
        int kind;
        std::size_t record;  // into stepCollisions, or SIZE_MAX for an exit
        Handle<Component> sideA, sideB;
        PhysicsObject* objectA;
        PhysicsObject* objectB;
    };
    std::vector<CollisionEvent> collisionEvents;
    // One record reused for each collision report, so its contact list seldom has to grow. The
    // next report overwrites it, which is why receivers may not keep a reference to it.
    Collision scratch;
    // Keys of ended pairs are collected here first, because erasing from the map while iterating
    // over it would invalidate the loop's position.
    std::vector<PairKey> exits;

    WorldState() {
        world.setGravity(ToBt(kDefaultGravity));
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Bounds are refreshed for sleeping and static objects too; PreStep may move those
        // directly, and queries look them up by their bounds.
        world.setForceUpdateAllAabbs(true);
        matrix.fill(0xFFFFFFFFu);
        // These two callbacks are globals of Bullet, shared by all worlds in the process. Each
        // WorldState installs the same functions, so the order in which worlds are made doesn't
        // matter.
        gCalculateCombinedFrictionCallback = &CombineFriction;
        gCalculateCombinedRestitutionCallback = &CombineRestitution;
        // The handler captures nothing: Step looks up the current space's world when it is called.
        Engine::OnPhysicsStep().Add([](float dt) { Physics::Step(dt); });
    }
};

// A space's Bullet world. The space destroys its nodes before its state, so no component is left in
// here then; one that is (held outside the space's nodes) keeps the world, which stays allocated
// rather than leave that component pointing into a freed one.
struct SpaceWorld {
    // A plain pointer, because the destructor has to be able to leave the world allocated.
    WorldState* world = new WorldState();
    ~SpaceWorld() {
        if (!world->bodies.empty() || !world->colliders.empty() || !world->joints.empty()) {
            Log::Warning("[Physics] A space ends with physics components still alive: its world is kept");
            return;
        }
        delete world;
    }
};

// The world is looked up anew on each call, so a component must be registered and unregistered
// with the same space current; otherwise Unregister would search another world's lists.
WorldState& W() {
    return *Space::Current().Local<SpaceWorld>().world;
}

// Layers outside the valid range count as layer 0, which keeps them from indexing past the matrix.
int ClampLayer(int layer) {
    return layer >= 0 && layer < Layers::Count ? layer : 0;
}
int GroupOf(int layer) {
    return static_cast<int>(Layers::Mask(ClampLayer(layer)));
}
// The matrix row is handed to Bullet as the object's mask. LayerFilter tests it against the other
// object's group bit.
int MaskOf(int layer) {
    return static_cast<int>(W().matrix[static_cast<std::size_t>(ClampLayer(layer))]);
}

// Removes each occurrence and keeps the order of the rest; a value that isn't in the list is no
// error.
template <typename T>
void EraseValue(std::vector<T*>& v, T* p) {
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

// Marks `item` for the next build and puts it in `list` once.
template <typename T>
void QueueIn(T* item, std::vector<T*>& list) {
    auto& in = item->Internal();
    in.dirty = true;
    // The flag on the item answers "already listed?" without a search. Build clears it before it
    // handles the item, so a change made during the build can queue the item again.
    if (!in.queued) {
        in.queued = true;
        list.push_back(item);
    }
    W().dirty = true;
}
void Queue(Collider* c) {
    QueueIn(c, W().queuedColliders);
}
void Queue(RigidBody* b) {
    QueueIn(b, W().queuedBodies);
}
void Queue(ConfigurableJoint* j) {
    QueueIn(j, W().queuedJoints);
}

// Every registered collider on `node` and below it.
template <typename F>
void ForEachColliderBelow(Node& node, F&& f) {
    // The walk doesn't stop at a nested body. Colliders under one are visited too; when they are
    // resolved again they simply find the same owner.
    for (auto& comp : node.Components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (c && !c->IsDestroyed() && c->Internal().registered) f(c);
    }
    for (std::size_t i = 0; i < node.ChildCount(); ++i) ForEachColliderBelow(*node.Child(i), f);
}

// The quaternion is normalised because Bullet expects unit rotations, while one composed through
// several nodes drifts away from unit length.
btTransform MakeTransform(const glm::vec3& p, const glm::quat& r) {
    return btTransform(ToBt(glm::normalize(r)), ToBt(p));
}

// Shape sizes must be positive, so a node scaled by (-2, 1, 1) gets shapes sized as for (2, 1, 1).
glm::vec3 AbsScale(const Transform& t) {
    return glm::abs(t.LossyScale());
}

// Static triangle meshes are the bulk of a playground's physics (its ground, roads and woods), and
// Bullet only reads a built mesh and its tree: every collider with the same triangles, in any space,
// shares one, so the bot host's second room costs no second copy.
struct SharedTriangleMesh {
    std::vector<btScalar> vertices;  // nine a triangle, the key compared on a hash match
    std::vector<int> indices;
    // The shape points into this array and the array into the two vectors above. Destruction runs
    // in reverse order of declaration, so nothing is freed while something still points to it.
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

// Looks the triangles up by hash and builds a mesh only when no living one matches. The result is
// a shared pointer that shows the shape but owns the whole bundle of shape, array and vectors. The
// table holds weak pointers, so a mesh dies with its last collider. The table has no lock, so two
// threads must not build shapes at the same time.
std::shared_ptr<btCollisionShape> SharedMeshShape(std::vector<btScalar> vertices) {
    static std::unordered_map<std::uint64_t, std::weak_ptr<SharedTriangleMesh>> built;
    // The hash runs over the bits of the coordinates and only narrows the search: 0.0 and -0.0
    // hash differently though they compare equal, which at worst costs a second copy.
    std::uint64_t hash = 1469598103934665603ull;
    for (btScalar v : vertices) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
    }
    // A hash match isn't enough: the vertices are compared as well, so two different meshes with
    // one hash never share a shape. lock() also fails for a mesh that has already been freed.
    if (auto found = built.find(hash); found != built.end())
        if (auto mesh = found->second.lock(); mesh && mesh->vertices == vertices)
            return std::shared_ptr<btCollisionShape>(mesh, mesh->shape.get());
    // Expired entries are swept only when a new mesh is built, so the table can't grow with every
    // mesh ever loaded.
    std::erase_if(built, [](const auto& entry) { return entry.second.expired(); });
    auto mesh = std::make_shared<SharedTriangleMesh>();
    mesh->vertices = std::move(vertices);
    // Nine scalars make a triangle and three make a vertex: 18 scalars are 2 triangles with 6
    // vertices and the indices 0 to 5, since no vertex is shared.
    const int triangles = static_cast<int>(mesh->vertices.size() / 9);
    mesh->indices.resize(mesh->vertices.size() / 3);
    for (std::size_t i = 0; i < mesh->indices.size(); ++i) mesh->indices[i] = static_cast<int>(i);
    // The array keeps raw pointers into the two vectors, so they must not be resized from here on.
    mesh->array = std::make_unique<btTriangleIndexVertexArray>(
        triangles, mesh->indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(mesh->indices.size()), mesh->vertices.data(),
        static_cast<int>(3 * sizeof(btScalar)));
    mesh->shape = std::make_unique<btBvhTriangleMeshShape>(mesh->array.get(), true);
    // After a hash collision this replaces the other mesh's entry. That mesh lives on with its
    // colliders but is no longer found for sharing.
    built[hash] = mesh;
    return std::shared_ptr<btCollisionShape>(mesh, mesh->shape.get());
}

// Turns a collider into a Bullet shape with the world scale baked into its dimensions. The
// collider's centre is not part of the shape; callers put it into the transform. Sizes have a
// floor of 0.001, so zero or negative input still gives a usable shape.
std::shared_ptr<btCollisionShape> BuildShape(Collider& c, bool forMovingBody) {
    glm::vec3 s = AbsScale(c.GetTransform());
    switch (c.Kind()) {
        case ShapeKind::Box: {
            auto& box = static_cast<BoxCollider&>(c);
            // Bullet takes half extents: an edge of 2 at scale 3 gives 3.
            return std::make_unique<btBoxShape>(
                ToBt(glm::max(glm::abs(box.size) * s * 0.5f, glm::vec3(0.001f))));
        }
        case ShapeKind::Sphere: {
            auto& sp = static_cast<SphereCollider&>(c);
            // A sphere can't be stretched, so the largest axis scale counts: radius 0.5 at scale
            // (1, 2, 1) becomes 1.
            return std::make_unique<btSphereShape>(std::max(0.001f, sp.radius * std::max({s.x, s.y, s.z})));
        }
        case ShapeKind::Capsule: {
            auto& cap = static_cast<CapsuleCollider&>(c);
            int d = std::clamp(cap.direction, 0, 2);
            float axisScale = s[d];
            // The two axes across the capsule; for d = 2 the remainder gives axes 0 and 1. The
            // larger scale is used so that the round section stays a circle.
            float radialScale = std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
            float r = std::max(0.001f, cap.radius * radialScale);
            // Bullet's capsule height leaves out the caps: height 2 with radius 0.5 gives 1. When
            // the caps alone are longer than the height it becomes 0, and the capsule is a sphere.
            float h = std::max(0.0f, cap.height * axisScale - 2.0f * r);
            if (d == 0) return std::make_unique<btCapsuleShapeX>(r, h);
            if (d == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
            return std::make_unique<btCapsuleShape>(r, h);
        }
        case ShapeKind::ConvexHull: {
            auto& hull = static_cast<ConvexHullCollider&>(c);
            auto shape = std::make_unique<btConvexHullShape>();
            // The false argument puts off the bounds update, which would otherwise run for each
            // point; recalcLocalAabb below does it once.
            for (auto& p : hull.points) shape->addPoint(ToBt(p * s), false);
            // One point at the origin keeps the hull of an empty cloud from having no vertices at
            // all.
            if (hull.points.empty()) shape->addPoint(btVector3(0, 0, 0), false);
            shape->recalcLocalAabb();
            return shape;
        }
        case ShapeKind::TriangleMesh: {
            auto& mesh = static_cast<MeshCollider&>(c);
            // A mesh without a single full triangle also becomes a hull, but without the warning,
            // which is meant for moving bodies.
            if (forMovingBody || mesh.indices.size() < 3) {
                if (forMovingBody)
                    Log::Warning("[Physics] MeshCollider on a moving body \"" + c.Name() +
                                 "\" acts as the convex hull of its vertices");
                auto shape = std::make_unique<btConvexHullShape>();
                for (auto& p : mesh.vertices) shape->addPoint(ToBt(p * s), false);
                if (mesh.vertices.empty()) shape->addPoint(btVector3(0, 0, 0), false);
                shape->recalcLocalAabb();
                return shape;
            }
            std::vector<btScalar> triangles;
            triangles.reserve(mesh.indices.size() * 3);
            std::size_t n = mesh.vertices.size();
            // Trailing indices that don't complete a triangle are ignored: 7 indices give 2
            // triangles.
            for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
                std::uint32_t i0 = mesh.indices[i], i1 = mesh.indices[i + 1], i2 = mesh.indices[i + 2];
                if (i0 >= n || i1 >= n || i2 >= n) continue;  // a torn mesh loses only its bad triangles
                for (std::uint32_t k : {i0, i1, i2}) {
                    const glm::vec3 p = mesh.vertices[k] * s;
                    triangles.insert(triangles.end(), {p.x, p.y, p.z});
                }
            }
            // If each triangle was dropped, a tiny sphere stands in, because a triangle tree can't
            // be built from nothing.
            if (triangles.empty()) return std::shared_ptr<btCollisionShape>(new btSphereShape(0.001f));
            return SharedMeshShape(std::move(triangles));
        }
    }
    // Reached only when Kind() returns a value outside the enum; callers rely on getting a shape,
    // never null.
    return std::make_unique<btSphereShape>(0.001f);
}

// Walks from the collider's own node towards the root and takes the first body that is registered.
// Bodies that aren't registered are passed over, so the collider can then belong to one higher up,
// or to none.
RigidBody* FindOwner(Collider* c) {
    for (Node* n = &c->GetNode(); n != nullptr; n = n->Parent()) {
        for (auto& comp : n->Components()) {
            auto* rb = dynamic_cast<RigidBody*>(comp.get());
            if (rb && !rb->IsDestroyed() && rb->Internal().registered) return rb;
        }
    }
    return nullptr;
}

// The centre is scaled, then rotated, then moved: centre (0, 1, 0) on an unrotated node at (5, 0,
// 0) with scale 2 lies at (5, 2, 0). The signed scale is used here, unlike for sizes.
glm::vec3 ColliderWorldCenter(Collider& c) {
    auto& t = c.GetTransform();
    return t.Position() + t.Rotation() * (c.Center() * t.LossyScale());
}

// The object leaves the world before it is freed, because the world holds a plain pointer to it.
// The shape is left alone.
void RemoveStandalone(ColliderInternal& in) {
    if (in.object) {
        W().world.removeCollisionObject(in.object.get());
        in.object.reset();
    }
}

// Forgets remembered pairs that involve either address. A collider needs both, as its trigger
// pairs are keyed by the collider and its collision pairs by its proxy. Pairs removed here end
// without an exit report; left in place, they could be mistaken for pairs of a new component at a
// reused address.
void PurgePairs(const void* a, const void* b = nullptr) {
    auto& w = W();
    for (auto it = w.pairs.begin(); it != w.pairs.end();) {
        if (it->first.a == a || it->first.b == a || (b && (it->first.a == b || it->first.b == b)))
            it = w.pairs.erase(it);
        else
            ++it;
    }
}

// Undoes BuildJoint and may be called on a joint that was never built. It goes by builtA and
// builtB, the bodies the joint was really built with, because connectedBody may have changed
// since.
void DestroyJoint(ConfigurableJoint& j) {
    auto& ji = j.Internal();
    if (ji.constraint) {
        W().world.removeConstraint(ji.constraint.get());
        ji.constraint.reset();
    }
    if (ji.builtA) EraseValue(ji.builtA->Internal().joints, &j);
    if (ji.builtB) EraseValue(ji.builtB->Internal().joints, &j);
    ji.builtA = ji.builtB = nullptr;
}

void DestroyBody(RigidBodyInternal& in) {
    auto& w = W();
    // Constraints on a removed body must go first; they are built again with the body (or wait for it).
    while (!in.joints.empty()) {
        // DestroyJoint takes the joint out of in.joints, which is what ends this loop.
        ConfigurableJoint* j = in.joints.back();
        DestroyJoint(*j);
        Queue(j);
    }
    // The body goes before its compound, since it points to the compound. Its velocity is lost
    // here, so BuildBody reads that first.
    if (in.body) {
        w.world.removeRigidBody(in.body.get());
        in.body.reset();
    }
    in.compound.reset();
}

// Gives a collider its own Bullet object; Build does this for triggers and for scenery. The old
// object goes first, as it points to the shape that is about to be replaced.
void BuildStandalone(Collider& c, ColliderInternal& in) {
    auto& w = W();
    RemoveStandalone(in);
    in.shape = BuildShape(c, false);
    in.object = std::make_unique<btCollisionObject>();
    in.object->setCollisionShape(in.shape.get());
    // The proxy is what LayerFilter, the queries and the reports see of this object, so it is
    // filled in before the object enters the world.
    in.proxy.collider = &c;
    in.proxy.body = in.owner;
    in.proxy.kind = c.IsTrigger() ? PhysicsObject::Kind::Trigger : PhysicsObject::Kind::Scenery;
    bool ownerMoves = in.owner && in.owner->Type() != BodyType::Static;
    in.proxy.movable = ownerMoves;
    in.proxy.dynamic = in.owner && in.owner->Type() == BodyType::Dynamic;
    in.proxy.layer = c.ReportNode().Layer();
    in.object->setUserPointer(&in.proxy);
    // Static even when a moving body carries the trigger: the solver never moves this object.
    // PreStep and PostStep place it instead.
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    // Contacts with a trigger are still computed, so they can be reported, but the solver doesn't
    // act on them.
    if (c.IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    in.object->setCollisionFlags(flags);
    in.object->setFriction(c.Friction());
    in.object->setRestitution(c.Bounciness());
    // Bullet skips the contact test for a pair whose sides are both inactive. An active trigger
    // keeps being tested against bodies that have fallen asleep in it.
    if (c.IsTrigger()) in.object->setActivationState(DISABLE_DEACTIVATION);
    auto& t = c.GetTransform();
    // Remembering the pose in use keeps PreStep from taking this placement for a move.
    in.lastPosition = t.Position();
    in.lastRotation = t.Rotation();
    in.object->setWorldTransform(MakeTransform(ColliderWorldCenter(c), in.lastRotation));
    w.world.addCollisionObject(in.object.get(), GroupOf(in.proxy.layer), MaskOf(in.proxy.layer));
}

// Builds the Bullet body anew from the component's settings and the given solid colliders, which
// become children of one compound shape. Bullet puts a body's origin at its centre of mass while a
// node's origin can be anywhere, so the offset `com` is taken out of the children here and
// converted back and forth in PreStep and PostStep.
void BuildBody(RigidBody& rb, RigidBodyInternal& in, const std::vector<Collider*>& colliders) {
    auto& w = W();
    // A body that already exists hands its current velocity to its successor, so adding a part in
    // flight doesn't stop it. The pending values serve the case where there was no body yet.
    glm::vec3 velocity = in.pendingVelocity, angular = in.pendingAngularVelocity;
    if (in.body) {
        velocity = ToGlm(in.body->getLinearVelocity());
        angular = ToGlm(in.body->getAngularVelocity());
    }
    DestroyBody(in);
    in.colliders = colliders;
    auto& t = rb.GetTransform();
    glm::vec3 nodePos = t.Position();
    glm::quat nodeRot = t.Rotation();
    glm::quat inv = glm::inverse(nodeRot);
    glm::vec3 com = rb.CenterOfMass() * t.LossyScale();
    in.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(colliders.size()));
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        Collider* c = colliders[i];
        auto& ci = c->Internal();
        ci.shape = BuildShape(*c, rb.Type() != BodyType::Static);
        // The child index equals the position in in.colliders. SideCollider relies on this to turn
        // a contact's child index back into a collider.
        ci.childIndex = static_cast<int>(i);
        // Child position relative to the centre of mass: with an unrotated node at the origin, com
        // (0, -0.5, 0) and a collider centred at (0, 1, 0), it is (0, 1.5, 0).
        glm::vec3 rel = inv * (ColliderWorldCenter(*c) - nodePos) - com;
        glm::quat relRot = inv * c->GetTransform().Rotation();
        in.compound->addChildShape(MakeTransform(rel, relRot), ci.shape.get());
    }
    // Mass 0 is Bullet's mark for a body that forces can't move. The floor keeps a dynamic body
    // with mass 0 from turning into a static one.
    float mass = rb.Type() == BodyType::Dynamic ? std::max(rb.Mass(), 0.0001f) : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (mass > 0) {
        // An empty compound has no extent to take inertia from, so that of a solid sphere with
        // radius 1 is used: mass 10 gives 4 about each axis.
        if (colliders.empty())
            inertia = btVector3(mass, mass, mass) * 0.4f;
        else
            in.compound->calculateLocalInertia(mass, inertia);
    }
    // No motion state is given, because PreStep and PostStep carry the poses themselves.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, in.compound.get(), inertia);
    info.m_startWorldTransform = MakeTransform(nodePos + nodeRot * com, nodeRot);
    info.m_linearDamping = std::clamp(rb.Drag(), 0.0f, 1.0f);
    info.m_angularDamping = std::clamp(rb.AngularDrag(), 0.0f, 1.0f);
    if (!colliders.empty()) {
        // Bullet holds one friction and one restitution per object, so the body takes those of its
        // first collider.
        info.m_friction = colliders.front()->Friction();
        info.m_restitution = colliders.front()->Bounciness();
    }
    in.body = std::make_unique<btRigidBody>(info);
    in.proxy.kind = PhysicsObject::Kind::Body;
    in.proxy.body = &rb;
    in.proxy.collider = colliders.empty() ? nullptr : colliders.front();
    in.proxy.layer = rb.GetNode().Layer();
    in.proxy.movable = rb.Type() != BodyType::Static;
    in.proxy.dynamic = rb.Type() == BodyType::Dynamic;
    in.body->setUserPointer(&in.proxy);
    int flags = in.body->getCollisionFlags();
    // Such a body is moved by its node and not by forces; it is kept active so that its movement
    // is always processed.
    if (rb.Type() == BodyType::Kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        in.body->setActivationState(DISABLE_DEACTIVATION);
    }
    in.body->setCollisionFlags(flags);
    // Adding the body lets the world set its gravity, so the body's own gravity has to be set
    // afterwards. The flag below then keeps later world gravity changes off it, and
    // Physics::SetGravity updates bodies one by one.
    w.world.addRigidBody(in.body.get(), GroupOf(in.proxy.layer), MaskOf(in.proxy.layer));
    in.body->setFlags(in.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    in.body->setGravity(rb.UseGravity() ? w.world.getGravity() : btVector3(0, 0, 0));
    if (rb.Type() == BodyType::Dynamic) {
        in.body->setLinearVelocity(ToBt(velocity));
        in.body->setAngularVelocity(ToBt(angular));
    }
    in.body->setInterpolationWorldTransform(in.body->getWorldTransform());
    if (rb.Type() == BodyType::Dynamic && !rb.SleepingAllowed())
        in.body->forceActivationState(DISABLE_DEACTIVATION);
    // Fast bodies are swept so that they don't pass through thin things. With a bounding radius of
    // 2, the sweep starts once a step moves the body more than 1 metre, and uses a sphere of
    // radius 1.
    if (rb.ContinuousCollision()) {
        btVector3 centre;
        btScalar radius = 0.5f;
        in.compound->getBoundingSphere(centre, radius);
        in.body->setCcdMotionThreshold(radius * 0.5f);
        in.body->setCcdSweptSphereRadius(radius * 0.5f);
    }
    in.lastPosition = nodePos;
    in.lastRotation = nodeRot;
    in.dirty = false;
    in.pendingVelocity = in.pendingAngularVelocity = glm::vec3(0.0f);
}

// False when the joint waits for a body: its own is not built (then it holds nothing), or its connected
// one is not (then it holds its body against the world until that one is built).
bool BuildJoint(ConfigurableJoint& j) {
    auto& w = W();
    auto& ji = j.Internal();
    // The old constraint is always taken down first, so the function also serves for rebuilding
    // and leaves no stale entry in the bodies' joint lists.
    DestroyJoint(j);
    auto* selfBody = j.GetNode().GetComponent<RigidBody>();
    if (!selfBody || !selfBody->Internal().registered || !selfBody->Internal().body) return false;
    btRigidBody* a = selfBody->Internal().body.get();
    RigidBody* other = j.connectedBody.Get();
    btRigidBody* b = other && other->Internal().registered && other->Internal().body
                         ? other->Internal().body.get()
                         : nullptr;

    // The joint frame: x along `axis`, y along `secondaryAxis`, both from the node's local space.
    glm::vec3 x = glm::length(j.axis) > 1e-6f ? glm::normalize(j.axis) : glm::vec3(1, 0, 0);
    // Takes out the part of the secondary axis that lies along x: axis (1, 0, 0) with secondary
    // (1, 1, 0) leaves (0, 1, 0).
    glm::vec3 y = j.secondaryAxis - x * glm::dot(j.secondaryAxis, x);
    // A secondary axis that is parallel to x or zero leaves nothing, so a world axis not close to
    // x is used. It need not be perpendicular to x, hence the second projection on the next line.
    if (glm::length(y) < 1e-6f) y = std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    y = glm::normalize(y - x * glm::dot(y, x));
    // x cross y makes the basis right-handed; quat_cast needs a pure rotation.
    glm::vec3 z = glm::cross(x, y);
    glm::mat3 basis(x, y, z);
    glm::quat frameRot = glm::quat_cast(basis);

    auto& ta = j.GetTransform();
    glm::vec3 comA = selfBody->CenterOfMass() * ta.LossyScale();
    // Bullet measures a joint frame from the centre of mass, so the offset between node and centre
    // of mass is taken off the scaled anchor.
    glm::vec3 anchorA = j.anchor * ta.LossyScale() - comA;
    btTransform frameA = MakeTransform(anchorA, frameRot);
    // The frame in world space fixes where the other side holds the joint now.
    glm::vec3 worldAnchor = ta.Position() + ta.Rotation() * (j.anchor * ta.LossyScale());
    glm::quat worldFrame = ta.Rotation() * frameRot;
    btTransform frameB;
    // With autoConfigureConnectedAnchor on, the anchor is worked out from the poses at each build,
    // so a rebuild takes wherever the bodies are now as the place where they are joined.
    if (b) {
        auto& tb = other->GetTransform();
        glm::vec3 comB = other->CenterOfMass() * tb.LossyScale();
        glm::vec3 anchorB = j.autoConfigureConnectedAnchor
                                ? glm::inverse(tb.Rotation()) * (worldAnchor - tb.Position())
                                : j.connectedAnchor * tb.LossyScale();
        if (j.autoConfigureConnectedAnchor)
            j.connectedAnchor = anchorB / glm::max(tb.LossyScale(), glm::vec3(1e-6f));
        // The same world frame as seen from the other body. Both frames agree at this moment, so
        // the joint's angles start at 0 and the limits count from the present pose.
        frameB = MakeTransform(anchorB - comB, glm::inverse(tb.Rotation()) * worldFrame);
        ji.constraint = std::make_unique<btGeneric6DofConstraint>(*a, *b, frameA, frameB, true);
    } else {
        // Against the world: the world holds the frame where it is now; Bullet calls the moving body B.
        ji.constraint = std::make_unique<btGeneric6DofConstraint>(*a, frameA, true);
    }
    auto* c = ji.constraint.get();
    // Bullet reads equal limits as locked and a lower limit above the upper one as free, hence 1
    // and -1 for Free. Limited with linearLimit 0.5 gives -0.5 to 0.5.
    auto linear = [&](JointMotion m, float& lo, float& hi) {
        if (m == JointMotion::Locked)
            lo = hi = 0.0f;
        else if (m == JointMotion::Limited)
            lo = -std::abs(j.linearLimit), hi = std::abs(j.linearLimit);
        else
            lo = 1.0f, hi = -1.0f;
    };
    float lo[3], hi[3];
    linear(j.xMotion, lo[0], hi[0]);
    linear(j.yMotion, lo[1], hi[1]);
    linear(j.zMotion, lo[2], hi[2]);
    c->setLinearLowerLimit(btVector3(lo[0], lo[1], lo[2]));
    c->setLinearUpperLimit(btVector3(hi[0], hi[1], hi[2]));
    // The same convention in radians: -45 and 45 degrees become about -0.785 and 0.785. Limits
    // given the wrong way round are sorted, because a reversed pair would mean a free axis.
    auto angular = [&](JointMotion m, float low, float high, float& outLo, float& outHi) {
        if (m == JointMotion::Locked)
            outLo = outHi = 0.0f;
        else if (m == JointMotion::Limited)
            outLo = glm::radians(std::min(low, high)), outHi = glm::radians(std::max(low, high));
        else
            outLo = 1.0f, outHi = -1.0f;
    };
    float alo[3], ahi[3];
    angular(j.angularXMotion, j.lowAngularXLimit, j.highAngularXLimit, alo[0], ahi[0]);
    // The y angle is the middle one of Bullet's three Euler angles and is only well defined within
    // 90 degrees either way, so a setting of 120 is cut to 89.
    float yl = std::min(std::abs(j.angularYLimit), 89.0f);
    angular(j.angularYMotion, -yl, yl, alo[1], ahi[1]);
    angular(j.angularZMotion, -std::abs(j.angularZLimit), std::abs(j.angularZLimit), alo[2], ahi[2]);
    c->setAngularLowerLimit(btVector3(alo[0], alo[1], alo[2]));
    c->setAngularUpperLimit(btVector3(ahi[0], ahi[1], ahi[2]));
    float bounce = std::clamp(j.bounciness, 0.0f, 1.0f);
    // There is one motor per rotation axis but a single one for all the linear axes, which simply
    // gets the same value three times.
    for (int i = 0; i < 3; ++i) {
        c->getRotationalLimitMotor(i)->m_bounce = bounce;
        c->getTranslationalLimitMotor()->m_restitution = bounce;
    }
    // Bullet asks whether to switch collisions between the linked bodies off, so the setting is
    // inverted.
    w.world.addConstraint(c, !j.enableCollision);
    // Both bodies list the joint, so that DestroyBody on either can take it down first. A joint
    // connected to its own body is listed once.
    ji.builtA = selfBody;
    ji.builtB = b ? other : nullptr;
    selfBody->Internal().joints.push_back(&j);
    if (ji.builtB && ji.builtB != selfBody) ji.builtB->Internal().joints.push_back(&j);
    ji.dirty = false;
    // A connected body that exists but isn't built yet gives false, so the joint is retried;
    // having no connected body at all is a finished joint to the world.
    return other == nullptr || b != nullptr;
}

// Tells a collider that carries its own object (scenery or trigger) how its owner moves.
void RefreshCarrier(ColliderInternal& ci) {
    ci.proxy.body = ci.owner;
    ci.proxy.movable = ci.owner && ci.owner->Type() != BodyType::Static;
    ci.proxy.dynamic = ci.owner && ci.owner->Type() == BodyType::Dynamic;
}

// Applies the queued structure changes: resolves the queued colliders' owners, builds the bodies whose
// parts changed, then the joints that lost or wait for their bodies. Nothing else is touched.
void Build() {
    auto& w = W();
    // Returning while reports are being sent leaves `dirty` set, so the work isn't lost: the Build
    // at the end of Step picks it up.
    if (!w.dirty || w.inBuild || w.dispatching) return;
    w.inBuild = true;
    w.dirty = false;

    // Which body does each queued collider belong to now?
    w.resolving.swap(w.queuedColliders);
    // The order of the three passes matters. Resolving colliders queues the bodies that gained,
    // lost or changed a part, and building bodies queues the joints that were attached to them.
    for (Collider* c : w.resolving) {
        auto& ci = c->Internal();
        ci.queued = false;
        if (!ci.registered) continue;
        RigidBody* owner = FindOwner(c);
        // When the owner changes, both bodies need a new compound: the old one without this
        // collider and the new one with it.
        if (owner != ci.owner) {
            if (ci.owner) {
                EraseValue(ci.owner->Internal().owned, c);
                Queue(ci.owner);
            }
            if (owner) owner->Internal().owned.push_back(c);
            ci.owner = owner;
        }
        // Queued even when the owner stayed the same, since the collider's shape, centre or
        // trigger setting may have changed.
        if (owner) Queue(owner);
        ci.childIndex = -1;
        // Triggers and scenery have their own Bullet object. A solid part of a body has none,
        // because it lives in the body's compound.
        if (c->IsTrigger() || owner == nullptr)
            BuildStandalone(*c, ci);
        else
            RemoveStandalone(ci);
        RefreshCarrier(ci);
        ci.dirty = false;
    }
    w.resolving.clear();

    bool anyBodyBuilt = false;
    w.building.swap(w.queuedBodies);
    for (RigidBody* rb : w.building) {
        auto& bi = rb->Internal();
        bi.queued = false;
        if (!bi.registered) continue;
        w.solid.clear();
        // Triggers stay out of the compound, so they add neither contacts nor inertia to the body,
        // but their records are told how the body now moves.
        for (Collider* c : bi.owned) {
            if (!c->IsTrigger()) w.solid.push_back(c);
            if (c->Internal().object) RefreshCarrier(c->Internal());
        }
        BuildBody(*rb, bi, w.solid);
        anyBodyBuilt = true;
    }
    w.building.clear();

    // Any new body may be the one a joint waits for, so all waiting joints are tried again. Those
    // that still lack a body return to the waiting list below.
    if (anyBodyBuilt) {
        for (ConfigurableJoint* j : w.waitingJoints) Queue(j);
        w.waitingJoints.clear();
    }
    w.joining.swap(w.queuedJoints);
    for (ConfigurableJoint* j : w.joining) {
        auto& ji = j->Internal();
        ji.queued = false;
        if (!ji.registered) continue;
        if (!BuildJoint(*j)) w.waitingJoints.push_back(j);
    }
    w.joining.clear();
    // Building a joint never queues more work; building a body queues only the joints handled above.
    w.dirty = !w.queuedColliders.empty() || !w.queuedBodies.empty() || !w.queuedJoints.empty();
    w.inBuild = false;
}

void RefreshFilter(btCollisionObject* o, PhysicsObject& p, int layer) {
    auto& w = W();
    p.layer = layer;
    if (auto* h = o->getBroadphaseHandle()) {
        h->m_collisionFilterGroup = GroupOf(layer);
        h->m_collisionFilterMask = MaskOf(layer);
        w.world.getPairCache()->cleanProxyFromPairs(h, &w.dispatcher);
    }
}

// Brings Bullet up to date with layers and node poses before a step or a query.
void PreStep() {
    auto& w = W();
    bool matrixChanged = w.matrixChanged;
    w.matrixChanged = false;
    for (RigidBody* rb : w.bodies) {
        auto& bi = rb->Internal();
        if (!bi.body) continue;
        int layer = rb->GetNode().Layer();
        if (layer != bi.proxy.layer || matrixChanged) RefreshFilter(bi.body.get(), bi.proxy, layer);
        // The solver is about to change the velocities; these copies let the reports give the
        // speed at which things met.
        bi.preStepVelocity = ToGlm(bi.body->getLinearVelocity());
        bi.preStepAngularVelocity = ToGlm(bi.body->getAngularVelocity());
        auto& t = rb->GetTransform();
        glm::vec3 pos = t.Position();
        glm::quat rot = t.Rotation();
        glm::vec3 com = rb->CenterOfMass() * t.LossyScale();
        // A kinematic body goes to its target pose if it has one, otherwise to where its node is.
        // A target is used once, and the node is moved along with the body.
        if (rb->Type() == BodyType::Kinematic) {
            if (bi.hasTarget) {
                pos = bi.targetPosition;
                rot = bi.targetRotation;
                bi.hasTarget = false;
            }
            bi.body->setWorldTransform(MakeTransform(pos + rot * com, rot));
            t.SetPositionAndRotation(pos, rot);
            bi.lastPosition = pos;
            bi.lastRotation = rot;
        } else if (pos != bi.lastPosition || rot != bi.lastRotation) {
            bi.body->setWorldTransform(MakeTransform(pos + rot * com, rot));
            bi.body->setInterpolationWorldTransform(bi.body->getWorldTransform());
            bi.body->activate(true);
            bi.lastPosition = pos;
            bi.lastRotation = rot;
        }
    }
    // Colliders with an object of their own; those inside a compound have none and move with their
    // body.
    for (Collider* c : w.colliders) {
        auto& ci = c->Internal();
        if (!ci.object) continue;
        int layer = c->ReportNode().Layer();
        if (layer != ci.proxy.layer || matrixChanged) RefreshFilter(ci.object.get(), ci.proxy, layer);
        auto& t = c->GetTransform();
        glm::vec3 pos = t.Position();
        glm::quat rot = t.Rotation();
        if (pos != ci.lastPosition || rot != ci.lastRotation) {
            ci.object->setWorldTransform(MakeTransform(ColliderWorldCenter(*c), rot));
            ci.lastPosition = pos;
            ci.lastRotation = rot;
        }
    }
}

// Copies the simulated poses back to the nodes. Only dynamic bodies are read, as the others take
// their pose from the node.
void PostStep() {
    auto& w = W();
    for (RigidBody* rb : w.bodies) {
        auto& bi = rb->Internal();
        if (!bi.body || rb->Type() != BodyType::Dynamic) continue;
        const btTransform& tr = bi.body->getWorldTransform();
        glm::quat rot = glm::normalize(ToGlm(tr.getRotation()));
        auto& t = rb->GetTransform();
        glm::vec3 com = rb->CenterOfMass() * t.LossyScale();
        // Undoes the offset of BuildBody: Bullet's origin is the centre of mass, so the rotated
        // offset is subtracted to reach the node's position.
        glm::vec3 pos = ToGlm(tr.getOrigin()) - rot * com;
        t.SetPositionAndRotation(pos, rot);
        // Read back what the transform holds so float round trips do not look like a teleport.
        bi.lastPosition = t.Position();
        bi.lastRotation = t.Rotation();
        PoseInterpolation::Record(rb->GetNode(), w.stepCount, bi.lastPosition, bi.lastRotation);
    }
    // Triggers carried by bodies follow them.
    for (Collider* c : w.colliders) {
        auto& ci = c->Internal();
        // Scenery has no owner to follow; if its node moves, PreStep notices.
        if (!ci.object || !ci.owner) continue;
        auto& t = c->GetTransform();
        ci.lastPosition = t.Position();
        ci.lastRotation = t.Rotation();
        ci.object->setWorldTransform(MakeTransform(ColliderWorldCenter(*c), ci.lastRotation));
    }
}

// Finds the collider behind one side of a contact. A body looks up the compound child index, other
// objects have a single collider. An index of -1 or out of range gives the body's first collider,
// and a body without colliders gives null.
Collider* SideCollider(const PhysicsObject* o, int childIndex) {
    if (o->kind != PhysicsObject::Kind::Body) return o->collider;
    auto& list = o->body->Internal().colliders;
    if (childIndex >= 0 && static_cast<std::size_t>(childIndex) < list.size())
        return list[static_cast<std::size_t>(childIndex)];
    return list.empty() ? nullptr : list.front();
}

// The component whose handle stands for this side, so that a report can tell whether the side
// still exists.
Component* SideComponent(PhysicsObject* o) {
    if (o->kind == PhysicsObject::Kind::Body) return o->body;
    return o->collider;
}

Node* SideNode(const PhysicsObject* o) {
    if (o->kind == PhysicsObject::Kind::Body) return &o->body->GetNode();
    return &o->collider->ReportNode();
}

// Calls f on each active component of the node. The shared pointer keeps a component alive if its
// own callback removes it, and the size is read again on each round because callbacks may add
// components. An exception is logged and the remaining components still get their report.
template <typename F>
void ForEachReceiver(Node* node, F&& f) {
    if (!node || node->IsDestroyed()) return;
    const auto& comps = node->Components();
    for (std::size_t i = 0; i < comps.size(); ++i) {
        std::shared_ptr<Component> c = comps[i];
        if (!c->IsDestroyed() && c->IsActiveAndEnabled()) {
            try {
                f(*c);
            } catch (...) {
                Log::CurrentException("[Physics] " +
                                      (c->TypeName().empty() ? std::string("component") : c->TypeName()) +
                                      " failed in a physics report");
            }
        }
    }
}

// Tells the components on the trigger's own node and then those on its body's node. The second
// call is skipped when both are the same node, so nobody hears one event twice.
void SendTrigger(int kind, Collider& self, Collider& other) {
    auto send = [&](Component& c) {
        if (kind == 0)
            c.OnTriggerEnter(other);
        else if (kind == 1)
            c.OnTriggerStay(other);
        else
            c.OnTriggerExit(other);
    };
    Node* n = &self.GetNode();
    ForEachReceiver(n, send);
    if (RigidBody* rb = self.AttachedRigidbody(); rb && &rb->GetNode() != n)
        ForEachReceiver(&rb->GetNode(), send);
}

// Velocity of a point on the object before the solver changed it: linear plus angular cross r.
// With spin (0, 2, 0) and r (1, 0, 0) the spin adds (0, 0, -2). Kinematic bodies give the linear
// velocity Bullet holds for them, and anything that isn't a body counts as still.
glm::vec3 PreStepPointVelocity(const PhysicsObject* o, const glm::vec3& p) {
    if (o->kind != PhysicsObject::Kind::Body) return glm::vec3(0.0f);
    auto& bi = o->body->Internal();
    if (!bi.body) return glm::vec3(0.0f);
    if (o->body->Type() == BodyType::Kinematic) return ToGlm(bi.body->getLinearVelocity());
    glm::vec3 r = p - ToGlm(bi.body->getCenterOfMassPosition());
    return bi.preStepVelocity + glm::cross(bi.preStepAngularVelocity, r);
}

// Fills `out` with side `a`'s view of the pair.
void FillCollision(const StepCollision& rec, bool fromA, Collision& out) {
    PhysicsObject* self = fromA ? rec.a : rec.b;
    PhysicsObject* other = fromA ? rec.b : rec.a;
    // `out` is the shared scratch record, so what an earlier report left in it is cleared first.
    out.contacts.clear();
    out.impulse = glm::vec3(0.0f);
    out.relativeVelocity = glm::vec3(0.0f);
    out.rigidbody = other->kind == PhysicsObject::Kind::Body ? other->body : nullptr;
    out.node = SideNode(other);
    out.collider = nullptr;
    for (const btPersistentManifold* m : rec.manifolds) {
        // Asked for each manifold, since Bullet may list the two objects in a different order in
        // each of them.
        bool selfIs0 = ObjectOf(m->getBody0()) == self;
        for (int i = 0; i < m->getNumContacts(); ++i) {
            const btManifoldPoint& pt = m->getContactPoint(i);
            if (pt.getDistance() > kTouchDistance) continue;
            glm::vec3 nB = ToGlm(pt.m_normalWorldOnB);  // points from body1 towards body0
            ContactPoint cp;
            cp.point = (ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB())) * 0.5f;
            // Bullet's normal points towards body0, so it is flipped when the receiver is body1.
            cp.normal = selfIs0 ? nB : -nB;
            cp.separation = pt.getDistance();
            cp.thisCollider = SideCollider(self, selfIs0 ? pt.m_index0 : pt.m_index1);
            cp.otherCollider = SideCollider(other, selfIs0 ? pt.m_index1 : pt.m_index0);
            // Normal impulses are added along their normals: 5 along (0, 1, 0) and 3 along (0, 1,
            // 0) give (0, 8, 0).
            out.impulse += cp.normal * pt.getAppliedImpulse();
            out.contacts.push_back(cp);
        }
    }
    if (!out.contacts.empty()) {
        out.collider = out.contacts.front().otherCollider;
        glm::vec3 p = out.contacts.front().point;
        out.relativeVelocity = PreStepPointVelocity(self, p) - PreStepPointVelocity(other, p);
    } else {
        // No point is close enough to name a collider, so the other side's first one is given.
        out.collider = SideCollider(other, -1);
    }
}

// Reports to the side's node alone, which for a body is the body's node; components on child nodes
// that carry its colliders are not called, unlike with SendTrigger.
void SendCollision(int kind, PhysicsObject* self, const Collision& c) {
    auto send = [&](Component& comp) {
        if (kind == 0)
            comp.OnCollisionEnter(c);
        else if (kind == 1)
            comp.OnCollisionStay(c);
        else
            comp.OnCollisionExit(c);
    };
    ForEachReceiver(SideNode(self), send);
}

// Works in three passes: collect the touching pairs of this step, compare them with the remembered
// pairs to make enter, stay and exit events, then send the events. No user code runs before the
// last pass, so the pair map can't change during the comparison.
void ProcessContacts() {
    auto& w = W();
    const long long step = w.stepCount;
    w.stepCollisionCount = 0;
    w.triggerEvents.clear();
    w.collisionEvents.clear();

    int n = w.dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
        PhysicsObject* a = ObjectOf(m->getBody0());
        PhysicsObject* b = ObjectOf(m->getBody1());
        if (!a || !b) continue;
        const btManifoldPoint* first = nullptr;
        bool trigger = a->kind == PhysicsObject::Kind::Trigger || b->kind == PhysicsObject::Kind::Trigger;
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // A trigger needs a real overlap, while solid contacts count up to 1 cm apart, because
            // resting surfaces hover around zero distance.
            if (pt.getDistance() <= (trigger ? 0.0f : kTouchDistance)) {
                first = &pt;
                break;
            }
        }
        if (!first) continue;
        if (trigger) {
            Collider* ca = SideCollider(a, first->m_index0);
            Collider* cb = SideCollider(b, first->m_index1);
            if (!ca || !cb) continue;
            PairKey key = MakeKey(ca, cb);
            auto [it, inserted] = w.pairs.try_emplace(key);
            PairState& s = it->second;
            // The pair was already stamped in this step, so a second manifold doesn't report it
            // twice.
            if (s.lastStep == step) continue;  // several manifolds of one pair
            // `inserted` matters in the very first step: a new entry has lastStep 0, which equals
            // step - 1 when step is 1, and would be taken for a stay.
            bool stay = !inserted && s.lastStep == step - 1;
            s.trigger = true;
            s.lastStep = step;
            if (inserted) {
                s.colliderA = HandleOf(ca);
                s.colliderB = HandleOf(cb);
            }
            w.triggerEvents.push_back({stay ? 1 : 0, s.colliderA, s.colliderB});
        } else {
            if (!(a->dynamic || b->dynamic)) continue;
            // Keyed by object and not by collider: a body touching another with three of its parts
            // is one collision with several manifolds.
            PairKey key = MakeKey(a, b);
            // Pairs touching in one step are few; a linear look-up keeps the steady state free of
            // allocations.
            std::size_t index = 0;
            while (index < w.stepCollisionCount && !(w.stepCollisions[index].key == key)) ++index;
            if (index == w.stepCollisionCount) {
                // The list grows only when a step has more colliding pairs than the steps before
                // it; otherwise an old record is taken over.
                if (w.stepCollisions.size() <= w.stepCollisionCount) w.stepCollisions.emplace_back();
                StepCollision& rec = w.stepCollisions[w.stepCollisionCount++];
                rec.key = key;
                rec.a = a;
                rec.b = b;
                rec.manifolds.clear();
            }
            w.stepCollisions[index].manifolds.push_back(m);
        }
    }
    for (std::size_t i = 0; i < w.stepCollisionCount; ++i) {
        StepCollision& rec = w.stepCollisions[i];
        auto [it, inserted] = w.pairs.try_emplace(rec.key);
        PairState& s = it->second;
        bool stay = !inserted && s.lastStep == step - 1;
        s.lastStep = step;
        s.trigger = false;
        if (inserted) {
            s.sideA = HandleOf(SideComponent(rec.a));
            s.sideB = HandleOf(SideComponent(rec.b));
            s.objectA = rec.a;
            s.objectB = rec.b;
        }
        w.collisionEvents.push_back({stay ? 1 : 0, i, s.sideA, s.sideB, rec.a, rec.b});
    }
    w.exits.clear();
    // A remembered pair without this step's stamp no longer touches.
    for (auto& [key, s] : w.pairs)
        if (s.lastStep != step) w.exits.push_back(key);
    for (const PairKey& key : w.exits) {
        auto it = w.pairs.find(key);
        // Copied, because the erase on the next line frees the entry. With the entry gone,
        // touching again later counts as a new enter.
        PairState s = it->second;
        w.pairs.erase(it);
        // Exits go in front, so a receiver hears what it left before what it entered in the same
        // step.
        if (s.trigger)
            w.triggerEvents.insert(w.triggerEvents.begin(), {2, s.colliderA, s.colliderB});
        else
            w.collisionEvents.insert(w.collisionEvents.begin(),
                                     {2, SIZE_MAX, s.sideA, s.sideB, s.objectA, s.objectB});
    }

    // Reports run user code, which may disable or move things: every side is checked before use.
    w.dispatching = true;
    for (auto& e : w.triggerEvents) {
        Collider* a = e.a.Get();
        Collider* b = e.b.Get();
        if (!a || !b) continue;
        SendTrigger(e.kind, *a, *b);
        // The first report may have destroyed either collider, so both handles are resolved again
        // before the other side is told.
        if ((a = e.a.Get()) && (b = e.b.Get())) SendTrigger(e.kind, *b, *a);
    }
    for (auto& e : w.collisionEvents) {
        for (int side = 0; side < 2; ++side) {
            // Checked again for each side, since the first side's handlers may have destroyed
            // either of them.
            if (!e.sideA.Get() || !e.sideB.Get()) break;
            PhysicsObject* self = side == 0 ? e.objectA : e.objectB;
            PhysicsObject* other = side == 0 ? e.objectB : e.objectA;
            Collision& c = w.scratch;
            if (e.record != SIZE_MAX) {
                FillCollision(w.stepCollisions[e.record], w.stepCollisions[e.record].a == self, c);
            } else {
                // An ended pair has no contact record, so contacts, impulse and velocity are empty
                // and only the other side is named.
                c.contacts.clear();
                c.impulse = c.relativeVelocity = glm::vec3(0.0f);
                c.rigidbody = other->kind == PhysicsObject::Kind::Body ? other->body : nullptr;
                c.node = SideNode(other);
                c.collider = SideCollider(other, -1);
            }
            SendCollision(e.kind, self, c);
        }
    }
    w.dispatching = false;
}

}  // namespace

}  // namespace engine

namespace engine::physics_detail {

// Only lists the collider; its owner and its Bullet object are worked out by the next Build.
// Registering twice has no effect.
void Register(Collider* c) {
    auto& w = W();
    auto& ci = c->Internal();
    if (ci.registered) return;
    ci.registered = true;
    ci.owner = nullptr;
    w.colliders.push_back(c);
    Queue(c);
}

// Takes the collider out of each list that may hold it, so that no pointer to it is left when it
// is freed. Its owner is queued to get a compound without this shape.
void Unregister(Collider* c) {
    auto& w = W();
    auto& ci = c->Internal();
    if (!ci.registered) return;
    ci.registered = false;
    EraseValue(w.colliders, c);
    if (ci.queued) {
        EraseValue(w.queuedColliders, c);
        ci.queued = false;
    }
    RemoveStandalone(ci);
    if (ci.owner) {
        EraseValue(ci.owner->Internal().owned, c);
        Queue(ci.owner);
    }
    ci.owner = nullptr;
    PurgePairs(c, &ci.proxy);
}

void Register(RigidBody* b) {
    auto& w = W();
    auto& bi = b->Internal();
    if (bi.registered) return;
    bi.registered = true;
    w.bodies.push_back(b);
    Queue(b);
    // Colliders below it may have been scenery or parts of a body higher up until now.
    ForEachColliderBelow(b->GetNode(), [](Collider* c) { Queue(c); });
}

// The Bullet body is removed at once, not at the next Build, and its joints are queued again to
// wait for a body.
void Unregister(RigidBody* b) {
    auto& w = W();
    auto& bi = b->Internal();
    if (!bi.registered) return;
    bi.registered = false;
    EraseValue(w.bodies, b);
    if (bi.queued) {
        EraseValue(w.queuedBodies, b);
        bi.queued = false;
    }
    DestroyBody(bi);
    bi.colliders.clear();
    PurgePairs(b, &bi.proxy);
    for (Collider* c : bi.owned) {
        c->Internal().owner = nullptr;  // the body may be freed before the next build
        // Each former part looks for a new owner at the next Build and becomes part of a body
        // higher up or scenery.
        Queue(c);
    }
    bi.owned.clear();
}

void Register(ConfigurableJoint* j) {
    auto& ji = j->Internal();
    if (ji.registered) return;
    ji.registered = true;
    W().joints.push_back(j);
    Queue(j);
}

void Unregister(ConfigurableJoint* j) {
    auto& w = W();
    auto& ji = j->Internal();
    if (!ji.registered) return;
    ji.registered = false;
    EraseValue(w.joints, j);
    if (ji.queued) {
        EraseValue(w.queuedJoints, j);
        ji.queued = false;
    }
    // The joint may be waiting for a body rather than queued, and the next Build would follow a
    // pointer left in that list.
    EraseValue(w.waitingJoints, j);
    DestroyJoint(*j);
}

// A change to a component that isn't registered needs no work now: Register queues it, and the
// build then reads its current settings.
void MarkDirty(Collider* c) {
    if (c->Internal().registered) Queue(c);
}
void MarkDirty(RigidBody* b) {
    if (b->Internal().registered) Queue(b);
}
void MarkDirty(ConfigurableJoint* j) {
    if (j->Internal().registered) Queue(j);
}
void EnsureBuilt() {
    Build();
}
btDiscreteDynamicsWorld& World() {
    return W().world;
}

}  // namespace engine::physics_detail

namespace engine {

glm::vec3 Physics::Gravity() {
    return ToGlm(W().world.getGravity());
}

void Physics::SetGravity(const glm::vec3& g) {
    auto& w = W();
    w.world.setGravity(ToBt(g));
    // Bodies are flagged to ignore the world's gravity, so each one has to be given the new value
    // or zero.
    for (RigidBody* rb : w.bodies)
        if (rb->Internal().body)
            rb->Internal().body->setGravity(rb->UseGravity() ? ToBt(g) : btVector3(0, 0, 0));
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= Layers::Count || b < 0 || b >= Layers::Count) {
        Log::Error("[Physics] IgnoreLayerCollision with a layer outside 0..31");
        return;
    }
    auto& w = W();
    // Ignoring 3 and 5 clears bit 5 in row 3 and bit 3 in row 5. Both rows must change, because
    // LayerFilter lets a pair through only if both sides agree.
    auto set = [&](int x, int y) {
        auto& row = w.matrix[static_cast<std::size_t>(x)];
        row = ignore ? (row & ~Layers::Mask(y)) : (row | Layers::Mask(y));
    };
    set(a, b);
    set(b, a);
    // Objects hold copies of their masks; the next PreStep renews them.
    w.matrixChanged = true;
}

// A layer that doesn't exist meets nothing, so the answer is that the collision is ignored.
bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (a < 0 || a >= Layers::Count || b < 0 || b >= Layers::Count) return true;
    return (W().matrix[static_cast<std::size_t>(a)] & Layers::Mask(b)) == 0;
}

std::uint32_t Physics::CollisionMask(int layer) {
    return W().matrix[static_cast<std::size_t>(ClampLayer(layer))];
}

namespace {
// Whether a query (ray or sweep) with `options` looks at what `proxy` holds.
bool QuerySees(const btBroadphaseProxy* proxy, const RaycastOptions& options) {
    // Queries go by the caller's layer mask alone; the collision matrix between layers plays no
    // part.
    if ((static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & options.layerMask) == 0) return false;
    const PhysicsObject* o = ObjectOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!o) return false;
    if (o->kind == PhysicsObject::Kind::Trigger && options.triggers == QueryTriggers::Ignore) return false;
    // The record of a carried trigger names its owner as well, so ignoring a body also ignores the
    // triggers it carries.
    return !(options.ignoreBody && o->body == options.ignoreBody);
}

// Keeps the child index that Bullet's closest-hit callback drops. Bullet reports a hit here only
// when it is no farther than the best so far, so the last index stored belongs to the final hit.
// The options are held by reference and must outlive the query.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, const RaycastOptions& o)
        : ClosestRayResultCallback(from, to), options(o) {}
    const RaycastOptions& options;
    bool needsCollision(btBroadphaseProxy* proxy) const override { return QuerySees(proxy, options); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    int childIndex = -1;
};
}  // namespace

namespace {
// Node poses are read at most once per frame and per step for queries: sixteen cars casting four wheels
// each must not walk the whole world sixty-four times.
void SyncIfStale() {
    auto& w = W();
    long long frame = Time::FrameCount();
    // A node moved after the first query of a frame is seen by later queries of that frame only if
    // a step, a structure change or a direct SyncTransforms comes in between.
    if (!w.dirty && w.syncedFrame == frame && w.syncedStep == w.stepCount) return;
    Physics::SyncTransforms();
    w.syncedFrame = frame;
    w.syncedStep = w.stepCount;
}
}  // namespace

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                      const RaycastOptions& options) {
    float len = glm::length(direction);
    // Written as negated comparisons so that NaN is refused too. An infinite distance would put
    // the end of the ray at infinity.
    if (!(len > 1e-8f) || !(maxDistance > 0.0f) || !std::isfinite(maxDistance)) return false;
    SyncIfStale();
    auto& w = W();
    glm::vec3 dir = direction / len;
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
    RayCallback cb(from, to, options);
    w.world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    const PhysicsObject* o = ObjectOf(cb.m_collisionObject);
    hit.point = ToGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
    // The fraction is a share of the whole ray: 0.25 of 40 metres is 10 metres. This holds because
    // the direction was normalised.
    hit.distance = cb.m_closestHitFraction * maxDistance;
    hit.rigidbody = o && o->kind == PhysicsObject::Kind::Body ? o->body : nullptr;
    // The stored index is a compound child only for a body; on a mesh with its own object it would
    // be a triangle number, so -1 is passed.
    hit.collider = o ? SideCollider(o, o->kind == PhysicsObject::Kind::Body ? cb.childIndex : -1) : nullptr;
    hit.node =
        hit.collider ? &hit.collider->GetNode() : (hit.rigidbody ? &hit.rigidbody->GetNode() : nullptr);
    return true;
}

namespace {
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, const RaycastOptions& o)
        : ClosestConvexResultCallback(from, to), options(o) {}
    const RaycastOptions& options;
    bool needsCollision(btBroadphaseProxy* proxy) const override { return QuerySees(proxy, options); }
};
}  // namespace

bool Physics::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                         RaycastHit& hit, const RaycastOptions& options) {
    float len = glm::length(direction);
    if (!(len > 1e-8f) || !(maxDistance > 0.0f) || !std::isfinite(maxDistance) || !(radius > 0.0f) ||
        !std::isfinite(radius))
        return false;
    SyncIfStale();
    auto& w = W();
    glm::vec3 dir = direction / len;
    btSphereShape sphere(radius);
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(ToBt(origin));
    to.setOrigin(ToBt(origin + dir * maxDistance));
    SweepCallback cb(from.getOrigin(), to.getOrigin(), options);
    w.world.convexSweepTest(&sphere, from, to, cb);
    if (!cb.hasHit()) return false;
    const PhysicsObject* o = ObjectOf(cb.m_hitCollisionObject);
    hit.point = ToGlm(cb.m_hitPointWorld);
    const glm::vec3 n = ToGlm(cb.m_hitNormalWorld);
    // The sweep can return a normal of zero length, which can't be normalised; the direction back
    // along the sweep is used then.
    hit.normal = glm::length(n) > 1e-6f ? glm::normalize(n) : -dir;
    // How far the sphere's centre travelled until it touched, not the distance from the origin to
    // the hit point.
    hit.distance = cb.m_closestHitFraction * maxDistance;
    hit.rigidbody = o && o->kind == PhysicsObject::Kind::Body ? o->body : nullptr;
    // The sweep callback keeps no child index, so a hit on a body names the body's first collider.
    hit.collider = o ? SideCollider(o, -1) : nullptr;
    hit.node =
        hit.collider ? &hit.collider->GetNode() : (hit.rigidbody ? &hit.rigidbody->GetNode() : nullptr);
    return true;
}

void Physics::SyncTransforms() {
    auto& w = W();
    if (w.stepping) return;
    Build();
    PreStep();
    // Setting a transform doesn't move an object's bounds in the broadphase, and queries would
    // search at the old place.
    w.world.updateAabbs();
}

void Physics::ApplyStructureChanges() {
    if (!W().stepping) Build();
}

// The order is fixed: bodies must exist before poses are copied in, and poses must be written back
// before reports run, so that handlers see the nodes where the step left them.
void Physics::Step(float dt) {
    auto& w = W();
    // A handler or a nested call can't start a step inside a step, and a dt that is zero, negative
    // or NaN does nothing.
    if (w.stepping || !(dt > 0.0f)) return;
    w.stepping = true;
    Build();
    PreStep();
    // With 0 substeps Bullet advances by exactly dt and keeps no time over, so one call is one
    // step.
    w.world.stepSimulation(dt, 0);
    PostStep();
    // Raised before ProcessContacts, which stamps pairs with it; the first step is therefore 1,
    // distinct from the 0 of a new entry.
    ++w.stepCount;
    // Cleared before the reports so that handlers may cast rays, which sync the world;
    // `dispatching` then holds back rebuilds.
    w.stepping = false;
    ProcessContacts();
    // Reports may have added or removed things; build them now so queries between steps see them.
    Build();
}

int Physics::BodyCount() {
    return static_cast<int>(W().bodies.size());
}
int Physics::ColliderCount() {
    return static_cast<int>(W().colliders.size());
}
long long Physics::StepCount() {
    return W().stepCount;
}

// Restores gravity and layer matrix and forgets the touching pairs, so a pair that still touches
// reports enter again. Registered components stay in the world.
void Physics::ResetForTests() {
    auto& w = W();
    if (!w.bodies.empty() || !w.colliders.empty() || !w.joints.empty())
        Log::Warning("[Physics] ResetForTests with physics components still alive");
    SetGravity(kDefaultGravity);
    w.matrix.fill(0xFFFFFFFFu);
    w.matrixChanged = true;
    w.pairs.clear();
}

}  // namespace engine
