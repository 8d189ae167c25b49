// Panels that hang loose and fall off, and the name plates over remote cars.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/ICarController.h"
#include "framework/localization/Extensions.h"
#include "game/cars/Car.h"
#include "game/cars/CarCrash.h"
#include "game/cars/CarDetachable.h"
#include "game/cars/CarHud.h"
#include "game/cars/Factory.h"
#include "game/session/PlayInfo.h"
#include "game/session/Player.h"

namespace game {
namespace {

// Helpers for the damage and name plate tests: build a car in its default look, find one of its
// panels, and make up a collision so that wear can be tested without driving into anything. The
// made-up hits go straight to the panel's OnCollision, while the driving test leaves them to the
// physics.
class CarDamageTest : public ::testing::Test {
  protected:
    // PlayInfo is shared by the whole process, so it is reset after each test to keep one test's
    // state out of the next.
    void TearDown() override { PlayInfo::ResetForTests(); }
    Car* Build(int id) { return Factory::Cars::Create(*Factory::Cars::CreatBaseModel(id), nullptr); }
    // Null stands for both a missing node and a node that is no detachable panel, so callers need
    // a single check.
    static CarDetachable* Panel(Car& car, const char* name) {
        engine::Node* n = car.GetNode().Find(name);
        return n ? n->GetComponent<CarDetachable>() : nullptr;
    }
    // A hit at `localPoint` of the panel, head on.
    static engine::Collision Hit(CarDetachable& panel, glm::vec3 localPoint, float speed) {
        // Velocity and normal lie on the panel's own forward axis in opposite directions, so the
        // hit is head on however the panel is turned. The point is given in the panel's space and
        // moved to the world, which keeps its distance to the panel fixed as the car moves.
        engine::Collision c;
        auto& t = panel.GetTransform();
        c.relativeVelocity = t.Forward() * speed;
        engine::ContactPoint p;
        p.point = t.TransformPoint(localPoint);
        p.normal = -t.Forward();
        c.contacts.push_back(p);
        return c;
    }
};

TEST_F(CarDamageTest, WearIsLargestForCloseHitsAlongTheSlidingDirection) {
    struct Case {
        glm::vec3 v, u, n, p;
        float wear;
    };
    const glm::vec3 up(0, 1, 0);
    // The rows fit a factor of 2 minus the distance from the panel's origin: 1.5 * 10 = 15 at half
    // a metre, 2 * 10 = 20 at none. At three metres the factor would be -1, yet the wear must be
    // 0, or a far hit would mend the panel. In the last row the factor is 1 and the speed along
    // the normal 10, and the slant of 45 degrees takes off another 0.7071.
    const Case cases[] = {
        {{0, 0, -10}, up, {0, 0, 1}, {0, 0, 0.5f}, 15.0f},  // head on, half a metre from the origin
        {{0, 0, -10}, up, {0, 0, 1}, {0, 0, 0.0f}, 20.0f},  // at the origin
        {{0, 0, -10}, up, {0, 0, 1}, {0, 0, 2.0f}, 0.0f},   // two metres away: nothing
        {{0, 0, -10}, up, {0, 0, 1}, {0, 3.0f, 0}, 0.0f},   // further still
        {{0, -10, 0}, up, {0, 1, 0}, {0, 0, 0.5f}, 0.0f},   // the normal along the panel's up axis
        {{0, 0, 0}, up, {0, 0, 1}, {0, 0, 0.5f}, 0.0f},     // no relative speed
        {{10, 0, -10}, up, {0, 0, 1}, {0, 0, 1.0f}, 10.0f * 0.70710678f},  // a glancing blow
    };
    for (const Case& k : cases) EXPECT_NEAR(CarDetachable::Wear(k.v, k.u, k.n, k.p), k.wear, 1e-4f);
}

TEST_F(CarDamageTest, PanelsLoosenAndFallOffAtTheirPoints) {
    Car* car = Build(1);
    ASSERT_NE(car, nullptr);
    engine::Engine::Step(engine::Time::FixedDeltaTime());
    struct Case {
        const char* panel;
        int loose, detach;
    };
    // Each row holds the strength at which the panel comes loose and the one at which it falls.
    // Hood, lid and bumpers hang on until nothing is left, doors go earlier, and the front doors
    // later than the rear ones: at 35 against 55.
    const Case cases[] = {{"Bonnet", 60, 0},      {"Boot", 60, 0},     {"Bumper_Front", 70, 0},
                          {"Bumper_Rear", 70, 0}, {"Door_FL", 60, 35}, {"Door_FR", 60, 35},
                          {"Door_RL", 60, 55},    {"Door_RR", 60, 55}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.panel);
        CarDetachable* p = Panel(*car, k.panel);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->loosePoint, k.loose);
        EXPECT_EQ(p->detachPoint, k.detach);
        EXPECT_FALSE(p->GetNode().GetComponent<engine::Collider>()->Enabled())
            << "no collider while attached";
        // Half a point above the limit must do nothing and the limit itself must act, which pins
        // the comparison as "at or below".
        p->strength = float(k.loose) + 0.5f;
        p->DamageParts();
        EXPECT_FALSE(p->loosed);
        p->strength = float(k.loose);
        p->DamageParts();
        EXPECT_TRUE(p->loosed);
        // Coming loose is what gives the panel a joint, a body, an enabled collider and a layer of
        // its own; up to then it was simply part of the car.
        EXPECT_TRUE(p->joint);
        EXPECT_TRUE(p->rigid);
        EXPECT_TRUE(p->GetNode().GetComponent<engine::Collider>()->Enabled());
        EXPECT_EQ(p->GetNode().Layer(), engine::Layers::Detachables);
        // Hit again above the detach point it keeps its hinge.
        p->strength = float(k.detach) + 0.5f;
        // For a door at the front this is 35.5: well below its loose point of 60, yet still hinged
        // to the car.
        p->DamageParts();
        EXPECT_FALSE(p->broken);
        EXPECT_TRUE(p->GetNode().IsDescendantOf(&car->GetNode()));
        // The node is taken while the panel component still exists. After the step below the
        // component is gone and p must not be used, so the checks from there on go through the
        // node.
        engine::Node& node = p->GetNode();
        p->strength = float(k.detach);
        p->DamageParts();
        EXPECT_TRUE(p->broken);
        EXPECT_FALSE(node.IsDescendantOf(&car->GetNode())) << "a fallen panel leaves the car";
        EXPECT_EQ(node.Layer(), engine::Layers::Props);
        EXPECT_EQ(node.GetComponent<engine::RigidBody>()->Mass(), 70.0f);
        // The component is removed only as the engine runs, so it is looked for after a step and
        // not right after the fall.
        engine::Engine::Step(engine::Time::FixedDeltaTime());
        EXPECT_EQ(node.GetComponent<CarDetachable>(), nullptr) << "the panel forgets it was one";
    }
}

TEST_F(CarDamageTest, LoosePanelsSwingOpenAwayFromTheCar) {
    auto floor = engine::Node::Create("floor");
    floor->SetLayer(engine::Layers::Road);
    auto* box = floor->AddComponent<engine::BoxCollider>();
    // A slab 0.2 thick with its centre at -0.1 has its top at height 0, where the car's wheels can
    // stand.
    box->size = {50, 0.2f, 50};
    box->SetCenter({0, -0.1f, 0});
    Car* car = Build(1);
    ASSERT_NE(car, nullptr);
    // Lets the car settle on its wheels first, so that its own movement does not swing the panels.
    for (int i = 0; i < 50; ++i) engine::Engine::Step(engine::Time::FixedDeltaTime());
    // Doors are pushed outwards at their rear edge; hood and lid are left to their hinges.
    for (const char* name : {"Bonnet", "Boot", "Door_FL", "Door_FR"}) {
        SCOPED_TRACE(name);
        CarDetachable* p = Panel(*car, name);
        ASSERT_NE(p, nullptr);
        auto& t = p->GetTransform();
        // 60 is the loose point of all four panels in this list and above their detach points, so
        // they hang open and do not fall.
        p->strength = 60;
        p->DamageParts();
        const bool door = name[0] == 'D';
        // The panel's side of the car, -1 or 1. The car stands at the origin, so the sign of the
        // world x is enough.
        const float out = t.Position().x < 0 ? -1.0f : 1.0f;
        for (int i = 0; i < 50; ++i) {
            // The push is renewed in every step, at a point 0.8 behind the panel's origin that
            // turns with the door. The handle is asked each time, as the body would be missing
            // from a panel that is not loose.
            if (door)
                if (auto* rb = p->rigid.Get())
                    rb->AddForceAtPosition({out * 2.0f, 0, 0}, t.TransformPoint({0, 0, -0.8f}));
            engine::Engine::Step(engine::Time::FixedDeltaTime());
        }
        // The forward axis shows the swing: hinged at the rear, the hood's axis rises, while the
        // lid's dips at the front as its rear edge goes up.
        const glm::vec3 f = t.Forward();
        if (std::string(name) == "Bonnet") EXPECT_GT(f.y, 0.1f) << "the hood's front edge lifts";
        if (std::string(name) == "Boot") EXPECT_LT(f.y, -0.1f) << "the lid's rear edge lifts";
        // The rear edge points along minus forward, and out turns outwards into positive on both
        // sides. Above 0.5 the door stands open by more than 30 degrees.
        if (door) EXPECT_GT(-f.x * out, 0.5f) << "the door's rear edge swings out";
    }
}

TEST_F(CarDamageTest, ALightTouchLeavesPanelsAloneAndHardHitsWearThemDown) {
    Car* car = Build(0);
    ASSERT_NE(car, nullptr);
    CarDetachable* bumper = Panel(*car, "Bumper_Front");
    ASSERT_NE(bumper, nullptr);
    // At 2.5 the hit is beyond the two metres within which wear counts, so even a speed of 30
    // costs nothing. The next one is close but has no speed.
    bumper->OnCollision(Hit(*bumper, {0, 0, 2.5f}, 30.0f));  // far from the panel
    bumper->OnCollision(Hit(*bumper, {0, 0, 0.2f}, 0.0f));   // a touch without speed
    EXPECT_FLOAT_EQ(bumper->strength, 100.0f);
    EXPECT_FALSE(bumper->loosed);
    bumper->OnCollision(Hit(*bumper, {0.3f, 0, 0}, 20.0f));
    // The hit at 0.3 from the origin costs 17 of the 100.
    EXPECT_NEAR(bumper->strength, 83.0f, 1e-3f);
    bumper->OnCollision(Hit(*bumper, {0.3f, 0, 0}, 20.0f));
    // At 17 a hit the second leaves about 66, which is below the front bumper's loose point of 70.
    EXPECT_TRUE(bumper->loosed);
    // From 66 down to the detach point of 0 takes about four more hits; the limit of 10 ends the
    // loop if the panel never breaks.
    for (int i = 0; i < 10 && !bumper->broken; ++i) bumper->OnCollision(Hit(*bumper, {0.3f, 0, 0}, 20.0f));
    EXPECT_TRUE(bumper->broken);
}

TEST_F(CarDamageTest, DrivingIntoAWallKnocksAPanelOff) {
    auto yard = engine::Node::Create("yard");
    auto* crash = yard->AddComponent<CarCrash>();
    crash->Begin(*Factory::Cars::CreatBaseModel(0), false);
    ASSERT_NE(crash->GetCar(), nullptr);
    // The crash scene repeats its runs by itself and says when it is done. The limit of 6000 steps
    // turns a crash that never ends into a failure instead of a test that hangs.
    for (int i = 0; i < 50 * 60 * 2 && !crash->Done(); ++i)
        engine::Engine::Step(engine::Time::FixedDeltaTime());
    EXPECT_TRUE(crash->Done());
    EXPECT_FALSE(crash->FallenPanel().empty()) << "after " << crash->Runs() << " runs";
    // The fallen panel comes to rest on the road.
    engine::Node* panel = nullptr;
    // A fallen panel has left the car and lies directly below the yard, so only the yard's own
    // children are searched.
    for (auto& child : yard->Children())
        if (child->Name() == crash->FallenPanel()) panel = child.get();
    ASSERT_NE(panel, nullptr);
    for (int i = 0; i < 50 * 5; ++i) engine::Engine::Step(engine::Time::FixedDeltaTime());
    // Low and nearly still together mean it came to rest: a panel that still flies fails one or
    // the other.
    EXPECT_LT(panel->GetTransform().Position().y, 1.5f);
    EXPECT_LT(glm::length(panel->GetComponent<engine::RigidBody>()->Velocity()), 0.5f);
}

TEST_F(CarDamageTest, NamePlatesFollowTheirCarAndOwnerAndScaleWithDistance) {
    auto camNode = engine::Node::Create("Main Camera");
    auto* cam = camNode->AddComponent<engine::Camera>();
    cam->SetMain(true);
    camNode->GetTransform().SetPositionAndRotation(
        {0, 5, -20}, glm::quatLookAtLH(glm::normalize(glm::vec3(0, -0.2f, 1)), {0, 1, 0}));
    auto player = std::make_shared<Player>();
    player->meta.name = "Dara";
    Car* car = Build(0);
    ASSERT_NE(car, nullptr);
    // The plate finds its car through the player, so the car is set before the plate is made.
    player->car = engine::HandleOf(car);
    CarHud* hud = Factory::Hud::Create(player);
    ASSERT_NE(hud, nullptr);
    engine::Engine::Step(1.0f / 60.0f);
    auto* text = hud->displayName.Get();
    ASSERT_NE(text, nullptr);
    // The expected text goes through the same conversion as the plate's, so the test does not
    // depend on what it does to a name.
    EXPECT_EQ(text->text, Dorvek::Localization::Extensions::Persian("Dara"));
    // Upright, turned with the camera's heading only.
    EXPECT_NEAR(hud->GetTransform().Up().y, 1.0f, 1e-4f);
    // The camera looks slightly down, yet the plate's forward is level along z: the pitch is left
    // out.
    EXPECT_NEAR(hud->GetTransform().Forward().z, 1.0f, 1e-4f);
    EXPECT_LT(glm::length(hud->GetTransform().Position() - car->GetTransform().Position()), 1e-3f);
    // The leg: 0.01 wide next to the camera, 0.5 from 300 on, never shorter than 2.
    EXPECT_FLOAT_EQ(hud->LegSize(0.0f, 0.0f).x, 0.01f);
    // At 600 the width is still that of 300, so it stops growing there.
    EXPECT_FLOAT_EQ(hud->LegSize(600.0f, 0.0f).x, 0.5f);
    EXPECT_GE(hud->LegSize(3.0f, 50.0f).y, 2.0f);
    EXPECT_FLOAT_EQ(hud->LegSize(150.0f, 0.0f).y, std::max(2.0f, Factory::Hud::GetHeight(150.0f) - 3.0f));
    // The camera is 5 above and 20 behind the car: the root of 25 + 400 is about 20.6, the
    // distance the size is taken for.
    EXPECT_NEAR(text->GetTransform().LocalScale().x, Factory::Hud::GetSize(20.6f), 0.2f);
    // A rename shows on the next frame.
    player->meta.name = "Nika";
    engine::Engine::Step(1.0f / 60.0f);
    EXPECT_EQ(text->text, Dorvek::Localization::Extensions::Persian("Nika"));
    // The plate goes with its car.
    engine::Node* plate = &hud->GetNode();
    engine::Destroy(&car->GetNode());
    // Two steps: one in which the car goes, and one more for the plate to act on it.
    engine::Engine::Step(1.0f / 60.0f);
    engine::Engine::Step(1.0f / 60.0f);
    // Either end will do, destroyed or hidden. The order matters, as a destroyed plate is not
    // asked whether it is active.
    EXPECT_TRUE(plate->IsDestroyed() || !plate->ActiveSelf());
}

TEST_F(CarDamageTest, NamePlatesShowOverDrivenCarsFaceTheCameraAndFadeBehindNearerOnes) {
    auto camNode = engine::Node::Create("Main Camera");
    auto* cam = camNode->AddComponent<engine::Camera>();
    cam->SetMain(true);
    struct Plate {
        PlayerPtr player;
        Car* car;
        CarHud* hud;
    };
    // Builds a driven car with its plate at a given place. Position and owner are set before the
    // plate is made, so it starts out over the right car.
    auto make = [&](const char* name, glm::vec3 at) {
        Plate p{std::make_shared<Player>(), Build(0), nullptr};
        p.player->meta.name = name;
        p.car->GetTransform().SetPosition(at);
        p.player->car = engine::HandleOf(p.car);
        p.hud = Factory::Hud::Create(p.player);
        return p;
    };
    // Seen from high above, a plate behind the camera still shows its face, never its back, and its
    // name lies square to the view, upright on the screen.
    camNode->GetTransform().SetPositionAndRotation(
        {0, 28, -2.4f}, glm::quatLookAtLH(glm::normalize(glm::vec3(0, -28, 2.4f)), {0, 0, 1}));
    Plate behind = make("Behind", {3, 0, -15});
    engine::Engine::Step(1.0f / 60.0f);
    // From the camera at (0, 28, -2.4) to the car at (3, 0, -15) with the height left out: 3
    // across and -15 + 2.4 = -12.6 along z.
    const glm::vec3 away = glm::normalize(glm::vec3(3, 0, -12.6f));
    EXPECT_GT(glm::dot(behind.hud->GetTransform().Forward(), away), 0.99f);
    EXPECT_NEAR(behind.hud->GetTransform().Up().y, 1.0f, 1e-4f);
    // The plate itself stays upright, while the name takes the camera's whole orientation, pitch
    // included; seen from this high up, an upright name would be almost edge on.
    const engine::Transform& nameView = behind.hud->displayName->GetTransform();
    EXPECT_GT(glm::dot(nameView.Forward(), camNode->GetTransform().Forward()), 0.999f);
    EXPECT_GT(glm::dot(nameView.Up(), camNode->GetTransform().Up()), 0.999f);

    // Nobody at the wheel of a parked car, and no plate over a car that is not drawn.
    engine::Node* name = &behind.hud->displayName->GetNode();
    // Both reasons for hiding are tried one at a time and undone again, and the plate must return
    // once they are gone.
    behind.car->Controller()->SetCanControl(false);
    engine::Engine::Step(1.0f / 60.0f);
    EXPECT_FALSE(behind.hud->Shown());
    EXPECT_FALSE(name->ActiveInHierarchy());
    behind.car->Controller()->SetCanControl(true);
    behind.car->GetNode().SetActive(false);
    engine::Engine::Step(1.0f / 60.0f);
    EXPECT_FALSE(behind.hud->Shown());
    behind.car->GetNode().SetActive(true);
    engine::Engine::Step(1.0f / 60.0f);
    EXPECT_TRUE(behind.hud->Shown());
    EXPECT_TRUE(name->ActiveInHierarchy());

    // Two cars one behind the other from a chase view: the farther plate fades, then comes back
    // when its car pulls out to the side.
    engine::Destroy(&behind.car->GetNode());
    camNode->GetTransform().SetPositionAndRotation({0, 3, -20},
                                                   glm::quatLookAtLH(glm::vec3(0, 0, 1), {0, 1, 0}));
    Plate nearer = make("Nearer", {0, 0, 0});
    // Seen from z = -20 the cars are 20 and 28 away and only half a metre apart sideways, so their
    // plates overlap on the screen.
    Plate farther = make("Farther", {0.5f, 0, 8});
    // Two seconds are 120 frames, enough for the fade to end. The checks ask for the end values
    // themselves, so a fade that only creeps towards them would fail.
    engine::Engine::Advance(2.0, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(nearer.hud->Alpha(), 1.0f);
    EXPECT_FLOAT_EQ(farther.hud->Alpha(), CarHud::kCoveredAlpha);
    EXPECT_FLOAT_EQ(farther.hud->displayName->color.a, CarHud::kCoveredAlpha);
    // At 25 to the side and 28 ahead the car is about 42 degrees off the view's axis, far clear of
    // the nearer plate.
    farther.car->GetTransform().SetPosition({25, 0, 8});
    engine::Engine::Advance(2.0, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(farther.hud->Alpha(), 1.0f);
}

}  // namespace
}  // namespace game
