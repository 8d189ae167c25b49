/*
 * Checks the physics layer from outside: the tests build small scenes from nodes, colliders,
 * bodies and joints, run whole fixed steps of the engine, then look at poses, velocities, query
 * hits and the reports that reached a component. Ground() and Ball() supply the common scene,
 * Steps() moves time on, and a Recorder placed on a node collects its trigger and collision
 * callbacks. Many expected numbers follow from a fixed step of 0.02 s and a ground whose top is at
 * height 0, so changing either shifts results across several tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"

namespace {

using engine::BodyType;
using engine::BoxCollider;
using engine::Layers;
using engine::Node;
using engine::Physics;
using engine::RigidBody;
using engine::SphereCollider;

class PhysicsTest : public ::testing::Test {
  protected:
    void SetUp() override {}
    void TearDown() override {}
    // Runs whole fixed steps.
    static void Steps(int n) {
        // A frame exactly one fixed step long runs one physics step, so n counts steps as well as
        // frames.
        for (int i = 0; i < n; ++i) engine::Engine::Step(engine::Time::FixedDeltaTime());
    }
    static Node* Ground(int layer = Layers::Road) {
        auto n = Node::Create("ground");
        n->SetLayer(layer);
        // The box is 1 high, so a centre at -0.5 puts its top at y = 0; a ball of radius 0.5
        // therefore rests with its centre at 0.5.
        n->GetTransform().SetPosition({0, -0.5f, 0});
        n->AddComponent<BoxCollider>()->size = {200, 1, 200};
        return n.get();
    }
    // Only a raw pointer leaves the helper and the local handle goes away, so callers count on the
    // node living on without it.
    static RigidBody* Ball(const glm::vec3& at, float radius = 0.5f, int layer = Layers::Default) {
        auto n = Node::Create("ball");
        n->SetLayer(layer);
        n->GetTransform().SetPosition(at);
        n->AddComponent<SphereCollider>()->radius = radius;
        auto* rb = n->AddComponent<RigidBody>();
        // The impulse check in the collision test uses this mass of 2 in its lower bound.
        rb->SetMass(2.0f);
        return rb;
    }
};

// Counts the reports reaching the node it sits on. Trigger enters and exits also go into the log
// with the other collider's name, so tests can compare them exactly; stays repeat while contact
// lasts and are only counted.
struct Recorder : engine::Component {
    std::vector<std::string> log;
    // Assigned from the callback's argument so that a test can read it after stepping.
    engine::Collision lastEnter;
    int enters = 0, stays = 0, exits = 0;
    int cEnters = 0, cStays = 0, cExits = 0;
    void OnTriggerEnter(engine::Collider& o) override {
        ++enters;
        log.push_back("enter:" + o.Name());
    }
    void OnTriggerStay(engine::Collider&) override { ++stays; }
    void OnTriggerExit(engine::Collider& o) override {
        ++exits;
        log.push_back("exit:" + o.Name());
    }
    void OnCollisionEnter(const engine::Collision& c) override {
        ++cEnters;
        lastEnter = c;
    }
    void OnCollisionStay(const engine::Collision&) override { ++cStays; }
    void OnCollisionExit(const engine::Collision&) override { ++cExits; }
};

TEST_F(PhysicsTest, DynamicBodyFallsRestsAndWritesItsNode) {
    Ground();
    RigidBody* ball = Ball({0, 5, 0});
    Steps(5);
    EXPECT_LT(ball->GetTransform().Position().y, 5.0f);
    EXPECT_LT(ball->Velocity().y, -0.5f);
    Steps(200);
    // The ball's centre settles one radius above the ground's top.
    EXPECT_NEAR(ball->GetTransform().Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(glm::length(ball->Velocity()), 0.0f, 0.05f);
}

TEST_F(PhysicsTest, MovingTheNodeTeleportsTheBodyAndKeepsItsVelocity) {
    RigidBody* ball = Ball({0, 10, 0});
    // Without gravity the set velocity is the only thing that moves the ball, which makes the
    // expected position exact.
    ball->SetUseGravity(false);
    ball->SetVelocity({1, 0, 0});
    Steps(1);
    ball->GetTransform().SetPosition({50, 10, 0});
    Steps(1);
    // The step after the jump still moves the ball by 1 m/s x 0.02 s = 0.02 m, so the teleport
    // must not be taken as motion nor reset the velocity.
    EXPECT_NEAR(ball->GetTransform().Position().x, 50.0f + 0.02f, 1e-3f);
    EXPECT_NEAR(ball->Velocity().x, 1.0f, 1e-4f);
}

TEST_F(PhysicsTest, TriggerReportsEnterStayAndExitOnceEachToBothSides) {
    auto zone = Node::Create("zone");
    zone->GetTransform().SetPosition({0, 0, 0});
    auto* box = zone->AddComponent<BoxCollider>();
    box->size = {2, 2, 2};
    box->SetTrigger(true);
    auto* zoneRec = zone->AddComponent<Recorder>();

    RigidBody* ball = Ball({-5, 0, 0}, 0.25f);
    ball->SetUseGravity(false);
    auto* ballRec = ball->GetNode().AddComponent<Recorder>();
    ball->SetVelocity({5, 0, 0});  // 0.1 m per step: inside for about 22 steps
    int inside = 0;
    for (int i = 0; i < 150; ++i) {
        Steps(1);
        float x = ball->GetTransform().Position().x;
        // The zone reaches 1 from its centre and the ball adds its radius of 0.25, so they overlap
        // up to 1.25; counting to 1.2 stays just inside that.
        if (x > -1.2f && x < 1.2f) ++inside;
    }
    // 150 steps of 0.1 m carry the ball from -5 to about 10 if the trigger does not hold it up.
    ASSERT_GT(ball->GetTransform().Position().x, 5.0f);
    EXPECT_EQ(zoneRec->enters, 1);
    EXPECT_EQ(zoneRec->exits, 1);
    // The entering step and the edges of the overlap may or may not count as a stay, so the bounds
    // leave a few steps of slack on both sides.
    EXPECT_GE(zoneRec->stays, inside - 4);
    EXPECT_LE(zoneRec->stays, inside + 2);
    EXPECT_EQ(zoneRec->log, (std::vector<std::string>{"enter:ball", "exit:ball"}));
    EXPECT_EQ(ballRec->log, (std::vector<std::string>{"enter:zone", "exit:zone"}));
    EXPECT_EQ(ballRec->cEnters, 0) << "a trigger never collides";
}

TEST_F(PhysicsTest, TriggerCarriedByABodyMeetsAStaticTrigger) {
    // A car carries a trigger on the Vehicles layer that checkpoints (also triggers) must see.
    auto gate = Node::Create("checkpoint");
    auto* g = gate->AddComponent<BoxCollider>();
    g->size = {4, 4, 1};
    g->SetTrigger(true);
    auto* gateRec = gate->AddComponent<Recorder>();

    auto car = Node::Create("car");
    car->SetLayer(Layers::Vehicles);
    // At 0.1 m per step the car ends near z = 10. With a half length of 1 against the gate's 0.5
    // it overlaps the gate from about z = -1.5 to 1.5, so it enters and leaves well within the 150
    // steps.
    car->GetTransform().SetPosition({0, 0, -5});
    car->AddComponent<BoxCollider>()->size = {1, 1, 2};
    // The sensor has a collider but no body of its own; it belongs to the body on its parent,
    // which is added later.
    auto sensorNode = Node::Create("sensor", car.get());
    sensorNode->SetLayer(Layers::Vehicles);
    auto* sensor = sensorNode->AddComponent<BoxCollider>();
    sensor->size = {1, 1, 2};
    sensor->SetTrigger(true);
    auto* rb = car->AddComponent<RigidBody>();
    rb->SetUseGravity(false);
    auto* carRec = car->AddComponent<Recorder>();
    rb->SetVelocity({0, 0, 5});
    Steps(150);
    EXPECT_EQ(sensor->AttachedRigidbody(), rb);
    // Both the carried trigger and the body's solid collider pass the gate, each reported once.
    std::sort(gateRec->log.begin(), gateRec->log.end());
    // Car and sensor have the same extents and reach the gate together, so the log is sorted first
    // to keep the order of their reports out of the comparison.
    EXPECT_EQ(gateRec->log,
              (std::vector<std::string>{"enter:car", "enter:sensor", "exit:car", "exit:sensor"}));
    // The body's own node hears its carried trigger too, and never its own trigger against itself.
    EXPECT_EQ(carRec->log, (std::vector<std::string>{"enter:checkpoint", "enter:checkpoint",
                                                     "exit:checkpoint", "exit:checkpoint"}));
}

TEST_F(PhysicsTest, CollisionReportCarriesNormalImpulseAndRelativeVelocity) {
    Ground();
    RigidBody* ball = Ball({0, 3, 0});
    auto* rec = ball->GetNode().AddComponent<Recorder>();
    // The ball touches after 2.5 m, about a quarter of a second at this speed, so most of the 60
    // steps are spent in contact with the ground.
    ball->SetVelocity({0, -10, 0});
    Steps(60);
    // Exactly one enter, together with the zero exits below, means the contact was never lost and
    // found again.
    ASSERT_EQ(rec->cEnters, 1);
    const engine::Collision& c = rec->lastEnter;
    ASSERT_GT(c.ContactCount(), 0);
    EXPECT_EQ(c.node->Name(), "ground");
    EXPECT_EQ(c.Layer(), Layers::Road);
    // The ground has a collider but no body, so a hit on scenery reports a null rigidbody.
    EXPECT_EQ(c.rigidbody, nullptr);
    // The normal points from the ground towards the ball; the ground pushed the ball up.
    EXPECT_GT(c.GetContact(0).normal.y, 0.99f);
    EXPECT_GT(c.impulse.y, 2.0f * 9.0f);  // at least mass x arrival speed, give or take the bounce
    // The sign is that of the ball's motion as seen from the ground: it arrives downwards at 10
    // m/s or a little more.
    EXPECT_LT(c.relativeVelocity.y, -9.0f);
    EXPECT_GT(rec->cStays, 10);
    EXPECT_EQ(rec->cExits, 0);
}

TEST_F(PhysicsTest, LayerMatrixFiltersCollisionsAndRaycastMasksFilterRays) {
    Ground(Layers::Road);
    // Set as Ball and Road but queried as Road and Ball, since the matrix is symmetric.
    Physics::IgnoreLayerCollision(Layers::Ball, Layers::Road);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(Layers::Road, Layers::Ball));
    RigidBody* ghost = Ball({0, 2, 0}, 0.5f, Layers::Ball);
    // Stands 3 m beside the ghost, so the two balls never touch and each shows only how its own
    // layer meets the ground.
    RigidBody* solid = Ball({3, 2, 0}, 0.5f, Layers::Props);
    Steps(100);
    EXPECT_LT(ghost->GetTransform().Position().y, -5.0f) << "Ball ignores Road";
    EXPECT_NEAR(solid->GetTransform().Position().y, 0.5f, 0.05f);

    engine::RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, 50, hit));
    EXPECT_EQ(hit.node->Name(), "ball");
    // The ray starts at 10 and meets the top of the resting ball at 1, a distance of 9.
    EXPECT_NEAR(hit.distance, 10.0f - 1.0f, 0.05f);
    EXPECT_EQ(hit.rigidbody, solid);
    // The mask names the layers a ray may hit, so with only Road in it the ray goes through the
    // ball above the ground.
    ASSERT_TRUE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, 50, hit, Layers::Mask(Layers::Road)));
    EXPECT_EQ(hit.node->Name(), "ground");
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    // A length of 5 from y = 10 ends at y = 5, well above the ground.
    EXPECT_FALSE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, 5, hit, Layers::Mask(Layers::Road))) << "too short";
    engine::RaycastOptions o;
    // Leaves out one body whatever its layer, so the ray reaches the ground with no mask set.
    o.ignoreBody = solid;
    ASSERT_TRUE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, 50, hit, o));
    EXPECT_EQ(hit.node->Name(), "ground");
    // A zero direction gives a miss, although the ball and the ground lie straight below the
    // origin.
    EXPECT_FALSE(Physics::Raycast({3, 10, 0}, {0, 0, 0}, 50, hit));
}

TEST_F(PhysicsTest, SphereCastStopsTheSphereTouchingAndFollowsTheRayOptions) {
    Ground(Layers::Road);
    RigidBody* ball = Ball({3, 0.5f, 0}, 0.5f, Layers::Props);
    Steps(1);
    engine::RaycastHit hit;
    // A sphere of 0.25 swept down onto the ball (top at 1.0): its centre stops 0.25 above it.
    ASSERT_TRUE(Physics::SphereCast({3, 10, 0}, 0.25f, {0, -1, 0}, 50, hit));
    EXPECT_EQ(hit.rigidbody, ball);
    // The distance is how far the centre travels, here 8.75, not how far away the touched point
    // is.
    EXPECT_NEAR(hit.distance, 10.0f - 1.0f - 0.25f, 0.05f);
    // Passing through the ball, it reaches the ground; masked to the ball's layer, it misses beside it.
    engine::RaycastOptions o;
    o.ignoreBody = ball;
    ASSERT_TRUE(Physics::SphereCast({3, 10, 0}, 0.25f, {0, -1, 0}, 50, hit, o));
    EXPECT_EQ(hit.node->Name(), "ground");
    EXPECT_NEAR(hit.distance, 10.0f - 0.25f, 0.05f);  // the ground's top is at 0
    engine::RaycastOptions props;
    props.layerMask = Layers::Mask(Layers::Props);
    // At x = 6 the sweep is far from the ball, which ends at 3.5, and the mask hides the ground
    // below.
    EXPECT_FALSE(Physics::SphereCast({6, 10, 0}, 0.25f, {0, -1, 0}, 50, hit, props));
    EXPECT_FALSE(Physics::SphereCast({3, 10, 0}, 0.25f, {0, -1, 0}, 5, hit)) << "too short";
    // A zero radius is a miss and does not fall back to a plain ray, which would have hit the
    // ball.
    EXPECT_FALSE(Physics::SphereCast({3, 10, 0}, 0.0f, {0, -1, 0}, 50, hit)) << "no sphere";
    EXPECT_FALSE(Physics::SphereCast({3, 10, 0}, 0.25f, {0, 0, 0}, 50, hit)) << "no way";
}

TEST_F(PhysicsTest, KinematicBodyMovedByPositionPushesDynamicOnes) {
    Ground();
    auto gateNode = Node::Create("gate");
    gateNode->GetTransform().SetPosition({0, 1, 0});
    gateNode->AddComponent<BoxCollider>()->size = {1, 2, 4};
    auto* gate = gateNode->AddComponent<RigidBody>();
    gate->SetType(BodyType::Kinematic);
    // The gate's face is at 0.5 and the ball's near side at 0.7, so a gap of 0.2 m closes before
    // the push begins.
    RigidBody* ball = Ball({1.2f, 0.5f, 0});
    Steps(10);
    for (int i = 0; i < 25; ++i) {
        // Each call sets the target for the step that follows, so calls and steps must alternate.
        // The gate advances 0.1 m a step, to x = 2.5 after 25 steps, with its face at 3.0.
        gate->MovePosition({0.1f * static_cast<float>(i + 1), 1, 0});
        Steps(1);
    }
    // The tight tolerance shows that a kinematic body reaches its target whatever it pushes
    // against.
    EXPECT_NEAR(gateNode->GetTransform().Position().x, 2.5f, 1e-4f);
    EXPECT_GT(ball->GetTransform().Position().x, 2.9f) << "the gate pushed the ball ahead of it";
}

TEST_F(PhysicsTest, ShapesOfEveryKindCollide) {
    Ground();
    // A static triangle-mesh ramp and a body made of a capsule and a convex hull child.
    auto ramp = Node::Create("ramp");
    auto* mesh = ramp->AddComponent<engine::MeshCollider>();
    mesh->vertices = {{-2, 0, 0}, {2, 0, 0}, {2, 2, 4}, {-2, 2, 4}};
    // Indices 7 to 9 lie beyond the four vertices, while the first two triangles still make up the
    // whole ramp.
    mesh->indices = {0, 2, 1, 0, 3, 2, 7, 8, 9};  // the last triangle is torn and dropped
    engine::RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, 2}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.node->Name(), "ramp");
    // The ramp rises 2 over a length of 4, so at z = 2 its surface is at height 1.
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);

    auto body = Node::Create("body");
    // Ten metres along x keeps the body clear of the ramp, which spans -2 to 2.
    body->GetTransform().SetPosition({10, 3, 0});
    auto* cap = body->AddComponent<engine::CapsuleCollider>();
    cap->radius = 0.3f;
    cap->height = 1.6f;
    auto child = Node::Create("hull", body.get());
    child->GetTransform().SetLocalPosition({0, 0, 1});
    child->AddComponent<engine::ConvexHullCollider>()->points = {
        {-.3f, -.3f, -.3f}, {.3f, -.3f, -.3f}, {0, .3f, -.3f}, {0, 0, .3f}};
    auto* rb = body->AddComponent<RigidBody>();
    Steps(150);
    // The hull weighs the body down on one side, so the check is a height range that shows it
    // landed on the ground, not an exact resting pose.
    EXPECT_GT(body->GetTransform().Position().y, 0.1f);
    EXPECT_LT(body->GetTransform().Position().y, 1.0f);
    ASSERT_TRUE(Physics::Raycast({10, 5, 1}, {0, -1, 0}, 10, hit));
    // A hit names the child node that owns the collider, while its rigidbody is the one on the
    // parent.
    EXPECT_EQ(hit.node->Name(), "hull");
    EXPECT_EQ(hit.rigidbody, rb);
}

TEST_F(PhysicsTest, JointKeepsItsAngularLimitAndBounces) {
    // A pendulum hinged about z, limited to +-30 degrees, released from the limit with a push.
    struct Case {
        float bounciness;
    };
    for (Case c : {Case{0.0f}, Case{0.8f}}) {
        // Clears the previous case's arm, so each bounciness starts from the same empty scene.
        engine::Engine::Reset();
        auto arm = Node::Create("arm");
        arm->GetTransform().SetPosition({0, 0, 0});
        arm->AddComponent<BoxCollider>()->size = {0.2f, 2, 0.2f};
        auto* rb = arm->AddComponent<RigidBody>();
        auto* j = arm->AddComponent<engine::ConfigurableJoint>();
        // The arm is 2 high, so this hinge is the middle of its top end, at (0, 1, 0) in the world
        // as well.
        j->anchor = {0, 1, 0};
        j->axis = {0, 0, 1};
        j->angularXMotion = engine::JointMotion::Limited;
        j->lowAngularXLimit = -30;
        j->highAngularXLimit = 30;
        j->angularYMotion = engine::JointMotion::Locked;
        j->angularZMotion = engine::JointMotion::Locked;
        j->bounciness = c.bounciness;
        rb->SetUseGravity(false);
        // 20 rad/s is about 23 degrees per step, so from angle 0 the arm runs into the 30 degree
        // limit in its second step. With gravity off, only the limit can turn it back.
        rb->SetAngularVelocityRadians({0, 0, 20});
        // minSpin starts at 0 and goes below it only if the arm swings back, which is what tells
        // the two cases apart.
        float maxAngle = 0.0f, minSpin = 0.0f;
        for (int i = 0; i < 20; ++i) {
            Steps(1);
            maxAngle = std::max(maxAngle, std::abs(j->CurrentAngles().x));
            minSpin = std::min(minSpin, rb->AngularVelocityRadians().z);
        }
        // Three degrees of overshoot are allowed; the lower bound after it makes sure the arm got
        // near the limit at all.
        EXPECT_LT(maxAngle, 33.0f) << "bounciness " << c.bounciness;
        EXPECT_GT(maxAngle, 25.0f);
        // The hinge point stays where it was.
        glm::vec3 top = arm->GetTransform().TransformPoint({0, 1, 0});
        EXPECT_NEAR(glm::length(top - glm::vec3(0, 1, 0)), 0.0f, 0.05f);
        if (c.bounciness > 0.5f) {
            EXPECT_LT(minSpin, -1.5f) << "a bouncy limit throws the arm back";
        } else {
            EXPECT_GT(minSpin, -0.5f) << "a dead limit stops the arm";
        }
    }
}

TEST_F(PhysicsTest, DisablingABodyDropsItAndItsPairsWithoutReports) {
    Ground();
    // Placed at its resting height, so it is in contact with the ground almost at once.
    RigidBody* ball = Ball({0, 0.5f, 0});
    auto* rec = ball->GetNode().AddComponent<Recorder>();
    Steps(20);
    EXPECT_EQ(Physics::BodyCount(), 1);
    ball->GetNode().SetActive(false);
    Steps(5);
    EXPECT_EQ(Physics::BodyCount(), 0);
    ball->GetNode().SetActive(true);
    Steps(5);
    EXPECT_EQ(Physics::BodyCount(), 1);
    // The pair was forgotten along with the body, so touching the ground again after reactivation
    // counts as a new enter.
    EXPECT_EQ(rec->cEnters, 2);
    engine::Destroy(&ball->GetNode());
    Steps(2);
    EXPECT_EQ(Physics::BodyCount(), 0);
    // The ground's collider remains; having no body, it was not part of the body counts above.
    EXPECT_EQ(Physics::ColliderCount(), 1);
}

TEST_F(PhysicsTest, PartsJoinAndLeaveInAnyOrder) {
    // A collider that was scenery becomes part of a body added over it, and scenery again when the
    // body goes.
    Ground();
    auto crate = Node::Create("crate");
    crate->GetTransform().SetPosition({5, 2, 0});
    auto* box = crate->AddComponent<BoxCollider>();
    Steps(2);
    EXPECT_EQ(box->AttachedRigidbody(), nullptr);
    auto* crateBody = crate->AddComponent<RigidBody>();
    // Holds as soon as the body is added, with no step in between.
    EXPECT_EQ(box->AttachedRigidbody(), crateBody);
    Steps(30);
    EXPECT_LT(crate->GetTransform().Position().y, 1.0f);  // it fell onto the ground
    // Destroys only the body component; the node and its box stay.
    engine::Destroy(crateBody);
    Steps(1);
    EXPECT_EQ(box->AttachedRigidbody(), nullptr);
    EXPECT_EQ(Physics::BodyCount(), 0);

    // A joint whose connected body is not there yet holds its body against the world, then takes the
    // connected body once it joins, and the world again once it leaves.
    auto hook = Node::Create("hook");
    hook->GetTransform().SetPosition({0, 6, 0});
    hook->AddComponent<SphereCollider>()->radius = 0.2f;
    auto* hookBody = hook->AddComponent<RigidBody>();
    hookBody->SetType(BodyType::Kinematic);
    // An inactive node's body is not in the simulation, so the joint below begins with a partner
    // that is not there yet.
    hook->SetActive(false);
    auto bob = Node::Create("bob");
    bob->GetTransform().SetPosition({0, 5, 0});
    bob->AddComponent<SphereCollider>()->radius = 0.3f;
    bob->AddComponent<RigidBody>();
    auto* rope = bob->AddComponent<engine::ConfigurableJoint>();
    rope->connectedBody = engine::HandleOf(hookBody);
    rope->angularXMotion = rope->angularYMotion = rope->angularZMotion = engine::JointMotion::Locked;
    Steps(20);
    // Gravity still pulls on the bob, so staying at 5 shows that the joint holds it against the
    // world.
    EXPECT_NEAR(bob->GetTransform().Position().y, 5.0f, 0.05f);
    hook->SetActive(true);
    Steps(1);
    // Moves the hook 2 m sideways in 20 steps; a joint still tied to the world would leave the bob
    // at x = 0.
    for (int i = 1; i <= 20; ++i) {
        hookBody->MovePosition({0.1f * static_cast<float>(i), 6, 0});
        Steps(1);
    }
    EXPECT_NEAR(bob->GetTransform().Position().x, 2.0f, 0.1f);  // it follows the hook
    EXPECT_NEAR(bob->GetTransform().Position().y, 5.0f, 0.1f);
    engine::Destroy(hook.get());
    Steps(20);
    EXPECT_NEAR(bob->GetTransform().Position().x, 2.0f, 0.1f);  // held where the hook left it
    EXPECT_NEAR(bob->GetTransform().Position().y, 5.0f, 0.1f);
    // Only the bob's body is left, as the crate's and the hook's were destroyed.
    EXPECT_EQ(Physics::BodyCount(), 1);
}

TEST_F(PhysicsTest, TemplatesSetBodyTypeAndColliderFields) {
    // Layer, component types and body type are given by name, so the checks below cover turning
    // those names into engine values as well as copying plain numbers.
    engine::Template t("test/Gate", engine::Json::parse(R"({
        "name": "Gate", "layer": "Psiton",
        "components": [
            { "type": "RigidBody", "bodyType": "Kinematic", "mass": 50 },
            { "type": "BoxCollider", "size": [1, 2, 3], "center": [0, 1, 0], "isTrigger": true, "bounciness": 0.5 }
        ]})"));
    auto gate = engine::Instantiate(t);
    ASSERT_NE(gate, nullptr);
    auto* rb = gate->GetComponent<RigidBody>();
    auto* box = gate->GetComponent<BoxCollider>();
    EXPECT_EQ(rb->Type(), BodyType::Kinematic);
    EXPECT_FLOAT_EQ(rb->Mass(), 50.0f);
    EXPECT_EQ(box->size, glm::vec3(1, 2, 3));
    EXPECT_EQ(box->Center(), glm::vec3(0, 1, 0));
    EXPECT_TRUE(box->IsTrigger());
    EXPECT_FLOAT_EQ(box->Bounciness(), 0.5f);
    EXPECT_EQ(gate->Layer(), Layers::Psiton);
    // The body is listed before the collider here, the reverse of Ball(), and the two are attached
    // right after Instantiate without a step.
    EXPECT_EQ(box->AttachedRigidbody(), rb);
}

}  // namespace
