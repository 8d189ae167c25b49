/*
 * Drives a built car over a flat road in fixed physics steps and checks what the controller
 * reports back. A test takes a car from Car, already settled on its springs, sets pedals and
 * steering, advances time with Steps or the two timing helpers, then reads speed, attitude and
 * wheel contact. Tests that need several cars call SetUp again midway; it resets the engine, so
 * pointers to the earlier car must not be used afterwards. Durations are written for 50 steps a
 * second, so 50 steps stand for one second.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarBuilder.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/VehicleWheel.h"

namespace {

using engine::CarController;
using engine::Node;
using engine::VehicleTuning;

class CarControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::Reset();
        engine::Physics::ResetForTests();
        // The mapper is static and may hold a lambda over another test's local variables, so it is
        // dropped both before and after each test.
        CarController::SetUpgradeMapper(nullptr);
        // A flat road, 20 km across, as a triangle mesh (rays against huge boxes are imprecise).
        auto g = Node::Create("ground");
        g->SetLayer(engine::Layers::Road);
        auto* m = g->AddComponent<engine::MeshCollider>();
        const float l = 10000.0f;
        m->vertices = {{-l, 0, -l}, {l, 0, -l}, {l, 0, l}, {-l, 0, l}};
        // Both triangles are wound so that their normals point up. For 0, 2, 1 the edges are (2l,
        // 0, 2l) and (2l, 0, 0), whose cross product points along +y.
        m->indices = {0, 2, 1, 0, 3, 2};
    }
    void TearDown() override {
        engine::Engine::Reset();
        CarController::SetUpgradeMapper(nullptr);
    }
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(engine::Time::FixedDeltaTime());
    }
    static CarController* Car(const VehicleTuning& t = {}, int behaviour = engine::BehaviourPresets::Racing) {
        CarController* car = engine::CarBuilder::Build("car", nullptr, {0, 0.3f, 0});
        car->ApplyTuning(t);
        car->SetBehaviour(behaviour);
        Steps(25);  // settle on the springs
        return car;
    }
    static VehicleTuning Tuning(float torque, float speed, float brake = 2500.0f) {
        VehicleTuning t;
        t.maxEngineTorqueNm = torque;
        t.maxSpeedKmh = speed;
        t.brakeTorqueNm = brake;
        return t;
    }
    // Seconds of full throttle until `kmh`, or -1 within the limit.
    static float TimeTo(CarController* car, float kmh, float limitSeconds = 30.0f) {
        // The throttle is still at full when this returns, so a caller that drives on sets its
        // own. The default limit of 30 s is 1500 steps, and reaching the speed on step 250 returns
        // 5 s.
        car->SetThrottle(1.0f);
        for (int i = 1; i <= static_cast<int>(limitSeconds * 50.0f); ++i) {
            Steps(1);
            if (car->Speed() >= kmh) return static_cast<float>(i) * 0.02f;
        }
        return -1.0f;
    }
    // Seconds of full brake until nearly still.
    static float StopTime(CarController* car) {
        car->SetThrottle(0.0f);
        car->SetBrake(1.0f);
        for (int i = 1; i < 50 * 60; ++i) {
            Steps(1);
            // Anything under 1 km/h counts as stopped, and the loop must end there: a brake held
            // on a standing car engages reverse. It gives up with -1 after 2999 steps, just under
            // a minute.
            if (car->Speed() < 1.0f) return static_cast<float>(i) * 0.02f;
        }
        return -1.0f;
    }
};

TEST_F(CarControllerTest, RestsOnItsSpringsWithEveryWheelDown) {
    CarController* car = Car();
    Steps(50);
    EXPECT_EQ(car->GroundedWheels(), 4);
    EXPECT_TRUE(car->IsGrounded());
    EXPECT_LT(car->Speed(), 0.5f);
    for (auto* w : car->Wheels()) {
        // Some compression shows that the wheel carries load, and less than the full travel shows
        // that the spring has not bottomed out.
        EXPECT_GT(w->Compression(), 0.05f);
        EXPECT_LT(w->Compression(), w->suspensionDistance);
    }
    EXPECT_GT(car->GetTransform().Up().y, 0.999f);
}

TEST_F(CarControllerTest, FullThrottleSettlesAtTheTopSpeedAndNeverPassesIt) {
    struct Case {
        float torque, topKmh, seconds;
    };
    for (Case c : {Case{150, 180, 40}, Case{400, 200, 30}, Case{2000, 420, 40}}) {
        // Each case starts in a fresh world, so neither speed nor gear carries over from the one
        // before.
        SetUp();
        CarController* car = Car(Tuning(c.torque, c.topKmh));
        car->SetThrottle(1.0f);
        float fastest = 0.0f;
        for (int i = 0; i < static_cast<int>(c.seconds * 50); ++i) {
            Steps(1);
            // The highest speed of the whole run is kept, because an overshoot that settles back
            // would not show in the final reading.
            fastest = std::max(fastest, car->Speed());
        }
        SCOPED_TRACE("torque " + std::to_string(c.torque) + " top " + std::to_string(c.topKmh));
        // For a top speed of 200 the car must end at 194 km/h or more and may never have read
        // above 200.01, and it must be in its last gear.
        EXPECT_GE(car->Speed(), c.topKmh * 0.97f);
        EXPECT_LE(fastest, c.topKmh + 0.01f);
        EXPECT_EQ(car->Powertrain().Gear(), car->Powertrain().GearCount());
        EXPECT_GT(car->GetTransform().Up().y, 0.99f);
        TearDown();
    }
}

TEST_F(CarControllerTest, MoreTorqueReachesHundredSoonerAndMoreBrakeStopsSooner) {
    // Only the time is kept from this car, since the SetUp that follows does away with it.
    float weak = TimeTo(Car(Tuning(200, 250)), 100.0f);
    SetUp();
    float strong = TimeTo(Car(Tuning(600, 250)), 100.0f);
    ASSERT_GT(weak, 0.0f);
    ASSERT_GT(strong, 0.0f);
    // With three times the torque the strong car must need less than 80% of the time: if the weak
    // one takes 10 s, the strong one has to be under 8 s.
    EXPECT_LT(strong, weak * 0.8f);

    float stops[2];
    float brakes[2] = {1500.0f, 4000.0f};
    for (int i = 0; i < 2; ++i) {
        SetUp();
        // Engine torque and top speed are the same for both cars and braking starts just past 100
        // km/h, so the stopping times differ through brake torque alone.
        CarController* car = Car(Tuning(600, 250, brakes[i]));
        ASSERT_GT(TimeTo(car, 100.0f), 0.0f);
        stops[i] = StopTime(car);
        EXPECT_GT(stops[i], 0.0f);
        EXPECT_GT(car->GetTransform().Up().y, 0.99f);
    }
    EXPECT_LT(stops[1], stops[0] * 0.7f);
}

TEST_F(CarControllerTest, SteersBothWaysAndStaysUprightInASteadyTurnInEveryPreset) {
    for (int preset = 0; preset < engine::BehaviourPresets::Count; ++preset) {
        for (float steer : {-1.0f, 1.0f}) {
            SetUp();
            CarController* car = Car(Tuning(500, 220), preset);
            ASSERT_GT(TimeTo(car, 120.0f), 0.0f);
            // TimeTo left the throttle at full; it is eased here so that the turn is held under
            // steady partial power.
            car->SetThrottle(0.7f);
            car->SetSteer(steer);
            glm::vec3 startHeading = car->GetTransform().Forward();
            float lowestUp = 1.0f;
            for (int i = 0; i < 50 * 8; ++i) {
                Steps(1);
                // The y part of the up vector is the cosine of the tilt. The least value over all
                // 8 s is kept, and the limit of 0.85 allows a lean of about 32 degrees at any
                // moment.
                lowestUp = std::min(lowestUp, car->GetTransform().Up().y);
            }
            SCOPED_TRACE(std::string(engine::BehaviourPresets::Get(preset).name) +
                         (steer > 0 ? " right" : " left"));
            glm::vec3 h = car->GetTransform().Forward();
            // Turning right swings the heading towards +x first.
            float turned = glm::cross(startHeading, h).y;  // negative: turned towards +x
            EXPECT_GT(lowestUp, 0.85f);
            EXPECT_EQ(car->GroundedWheels(), 4);
            EXPECT_GT(car->Speed(), 40.0f);
            // The car must still be turning at the end, at more than 0.1 rad/s or about 6 degrees
            // a second, and not merely have turned at the start.
            EXPECT_GT(std::abs(glm::dot(car->Body()->AngularVelocityRadians(), glm::vec3(0, 1, 0))), 0.1f);
            if (glm::dot(startHeading, h) > 0.0f) {
                EXPECT_LT(turned * steer, 0.0f);
            }
            EXPECT_GT(car->Body()->AngularVelocityRadians().y * steer, 0.0f) << "yaw follows the steering";
            TearDown();
        }
    }
}

TEST_F(CarControllerTest, HandbrakeInATurnDriftsAndTheCarRecovers) {
    CarController* car = Car(Tuning(500, 220));
    ASSERT_GT(TimeTo(car, 80.0f), 0.0f);
    car->SetThrottle(0.5f);
    car->SetSteer(0.7f);
    car->SetHandBrake(1.0f);
    int driftingSteps = 0;
    float largest = 0.0f;
    for (int i = 0; i < 150; ++i) {
        // The three seconds run in phases: handbrake and steering for 1 s, steering alone until
        // 1.2 s, then 1.8 s with the wheel straight for the car to recover. The throttle stays at
        // half throughout.
        if (i == 50) car->SetHandBrake(0.0f);
        if (i == 60) car->SetSteer(0.0f);
        Steps(1);
        if (car->IsDrifting()) ++driftingSteps;
        largest = std::max(largest, std::abs(car->DriftAngleRadians()));
    }
    // More than 20 steps means over 0.4 s of reported drift, so a brief flicker of the flag is not
    // enough.
    EXPECT_GT(driftingSteps, 20);
    EXPECT_GT(largest, glm::radians(25.0f));
    EXPECT_LT(std::abs(car->DriftAngleRadians()), glm::radians(8.0f))
        << "out of the slide once the wheel is straight";
    EXPECT_GT(car->GetTransform().Up().y, 0.95f);
}

TEST_F(CarControllerTest, TransportZeroesMotionInTheNextPhysicsStepOnly) {
    CarController* car = Car(Tuning(500, 220));
    ASSERT_GT(TimeTo(car, 60.0f), 0.0f);
    glm::quat turned = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    // The move is only recorded here and is carried out by the next physics step, which is why the
    // old speed can still be read on the following line.
    car->Transport({100, 2, 50}, turned * 3.0f);  // not normalised: the car normalises it
    EXPECT_GT(car->Speed(), 50.0f) << "nothing happens before the step";
    Steps(1);
    auto& t = car->GetTransform();
    EXPECT_NEAR(t.Position().x, 100.0f, 1e-3f);
    EXPECT_NEAR(t.Position().z, 50.0f, 1e-3f);
    // At 9.81 m/s² one step of 0.02 s drops a body by about 4 mm, which fits within the centimetre
    // allowed.
    EXPECT_NEAR(t.Position().y, 2.0f, 0.01f) << "only one step of gravity";
    // Only the horizontal speed is compared with zero, because gravity has already given the car
    // some downward speed within the same step.
    EXPECT_NEAR(glm::length(glm::vec2(car->Body()->Velocity().x, car->Body()->Velocity().z)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(car->Body()->AngularVelocityRadians()), 0.0f, 1e-3f);
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // ignored.
    EXPECT_NEAR(std::abs(glm::dot(t.Rotation(), turned)), 1.0f, 1e-4f);
    // The throttle is still at full from TimeTo, yet the step that moves the car must leave no
    // motor torque on the wheels.
    for (auto* w : car->Wheels()) EXPECT_EQ(w->MotorTorque(), 0.0f);
    // A non-finite target (a torn network message) is refused; the car stays where it is.
    car->Transport({NAN, 0, 0}, glm::quat(1, 0, 0, 0));
    Steps(1);
    EXPECT_NEAR(t.Position().x, 100.0f, 0.01f);
    // The body must not take on an infinite velocity, as it would spread into the position on the
    // next step.
    car->Body()->SetVelocity({INFINITY, 0, 0});
    EXPECT_TRUE(std::isfinite(car->Body()->Velocity().x));
    // A degenerate rotation means upright.
    car->Transport({0, 1, 0}, glm::quat(0, 0, 0, 0));
    Steps(1);
    EXPECT_NEAR(t.Up().y, 1.0f, 1e-4f);
}

TEST_F(CarControllerTest, ResetPutsACarOnItsRoofBackAtItsPoint) {
    CarController* car = Car();
    car->SetResetPoint({5, 0.5f, 5}, glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
    // Half a turn about the z axis points the up vector straight down; the car then falls from 2 m
    // and has two seconds to come to rest.
    car->Transport({0, 2, 0}, glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 0, 1)));
    Steps(100);
    ASSERT_LT(car->GetTransform().Up().y, -0.9f) << "on its roof";
    EXPECT_EQ(car->GroundedWheels(), 0);
    car->ResetToLastPosition();
    Steps(60);
    EXPECT_GT(car->GetTransform().Up().y, 0.99f);
    EXPECT_NEAR(car->GetTransform().Position().x, 5.0f, 0.05f);
    EXPECT_EQ(car->GroundedWheels(), 4);
    // Without a recorded point the car is put back upright where it is.
    car->ClearResetPoint();
    car->Transport({20, 2, 0}, glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 0, 1)));
    Steps(100);
    car->ResetToLastPosition();
    Steps(60);
    EXPECT_GT(car->GetTransform().Up().y, 0.99f);
    // The tolerance is ten times wider than with a reset point, since the car is righted wherever
    // it came to rest on its roof and may have slid a little.
    EXPECT_NEAR(car->GetTransform().Position().x, 20.0f, 0.5f);
}

TEST_F(CarControllerTest, NitroDrainsAndRefillsAtItsRatesAndAddsPush) {
    VehicleTuning t = Tuning(300, 250);
    t.useNitros = true;
    t.nitroConsumptionPerSecond = 25.0f;  // 4 s of boost from full
    t.nitroRefillPerSecond = 5.0f;
    CarController* car = Car(t);
    EXPECT_FLOAT_EQ(car->Nitros(), 1.0f);
    car->SetThrottle(1.0f);
    car->SetBoost(1.0f);
    Steps(100);  // 2 s
    // The rates count against a full tank of 100 while Nitros gives a share from 0 to 1: 2 s at 25
    // per second uses 50, which leaves 0.5.
    EXPECT_NEAR(car->Nitros(), 0.5f, 0.02f);
    EXPECT_TRUE(car->NitroActive());
    // Two more seconds would empty the tank, so it has run dry by the end of these three. The
    // boost input is still held, so it is the empty tank that ends the nitro.
    Steps(150);
    EXPECT_FLOAT_EQ(car->Nitros(), 0.0f);
    EXPECT_FALSE(car->NitroActive());
    car->SetBoost(0.0f);
    Steps(200);  // 4 s at 5 per second
    EXPECT_NEAR(car->Nitros(), 0.2f, 0.02f);

    // Boosted, the same car gets to 100 sooner.
    SetUp();
    float plain = TimeTo(Car(Tuning(300, 250)), 100.0f);
    SetUp();
    CarController* boosted = Car(t);
    boosted->SetBoost(1.0f);
    float withNitro = TimeTo(boosted, 100.0f);
    EXPECT_LT(withNitro, plain * 0.9f);
    // Without the option the tank does nothing.
    SetUp();
    // This tuning leaves useNitros at its default, and the held boost must neither drain the tank
    // nor become active.
    CarController* none = Car(Tuning(300, 250));
    none->SetBoost(1.0f);
    none->SetThrottle(1.0f);
    Steps(50);
    EXPECT_FLOAT_EQ(none->Nitros(), 1.0f);
    EXPECT_FALSE(none->NitroActive());
}

TEST_F(CarControllerTest, UpgradesGoThroughTheMapperAndASingleDriveModeFlagPicksThePreset) {
    CarController* car = Car();
    engine::CarUpgradeLevels seen;
    int seenId = -1;
    // The lambda refers to local variables of this test, so it must not be called once the test
    // body has ended; TearDown removes it.
    CarController::SetUpgradeMapper([&](int id, const engine::CarUpgradeLevels& l) {
        seenId = id;
        seen = l;
        VehicleTuning t;
        t.maxSpeedKmh = 100.0f + 10.0f * static_cast<float>(l.speed);
        return t;
    });
    struct Case {
        std::uint16_t options, driveMode;
        int expected;
    };
    // Arcade 1, Fun 2, Racing 4, Drift 8, Simulation 16, Nitros 32.
    const Case cases[] = {
        {8, 8, engine::BehaviourPresets::Drift},
        {31, 16, engine::BehaviourPresets::Simulation},
        {1, 1, engine::BehaviourPresets::Arcade},
        {2, 2, engine::BehaviourPresets::Fun},
        {4, 4, engine::BehaviourPresets::Racing},
        {32, 8, engine::BehaviourPresets::Racing},         // no mode owned
        {8 | 1, 8 | 1, engine::BehaviourPresets::Racing},  // a combination keeps the preset
        {8, 0, engine::BehaviourPresets::Racing},
    };
    for (const Case& c : cases) {
        // Every case starts from Racing, so a choice that is not accepted shows up as Racing and
        // not as the preset of the case before.
        car->SetBehaviour(engine::BehaviourPresets::Racing);
        engine::CarUpgradeLevels l;
        l.speed = 3;
        l.options = c.options;
        l.driveMode = c.driveMode;
        car->SetUpgrades(7, l);
        EXPECT_EQ(car->BehaviourIndex(), c.expected) << "options " << c.options << " mode " << c.driveMode;
    }
    EXPECT_EQ(seenId, 7);
    EXPECT_EQ(seen.speed, 3);
    // The mapper's result has become the car's tuning: speed level 3 gives 100 + 10 * 3 = 130.
    EXPECT_FLOAT_EQ(car->Tuning().maxSpeedKmh, 130.0f);
}

TEST_F(CarControllerTest, InputsAreClampedReverseEngagesFromStandstillAndParkedCarsHold) {
    CarController* car = Car(Tuning(400, 200));
    car->SetThrottle(7.0f);
    car->SetSteer(-3.0f);
    // A value that is not a number cannot be clamped by comparison, so it has to end up as a
    // released pedal.
    car->SetBrake(NAN);
    EXPECT_EQ(car->Throttle(), 1.0f);
    EXPECT_EQ(car->Steer(), -1.0f);
    EXPECT_EQ(car->Brake(), 0.0f);
    car->SetThrottle(0.0f);
    car->SetSteer(0.0f);
    car->SetBrake(1.0f);
    Steps(100);
    EXPECT_EQ(car->MovingDirection(), -1);
    EXPECT_LT(car->ForwardSpeedKmh(), -10.0f) << "the brake pedal reverses a stopped car";
    car->SetBrake(0.0f);
    car->SetThrottle(1.0f);
    // The car is still rolling backwards when the throttle goes down, so the three seconds cover
    // stopping as well as pulling away.
    Steps(150);
    EXPECT_EQ(car->MovingDirection(), 1);
    EXPECT_GT(car->ForwardSpeedKmh(), 10.0f);

    // The throttle is left at full on purpose, so that the car can only come to rest if control
    // being off overrides it.
    car->SetCanControl(false);
    Steps(200);
    EXPECT_LT(car->Speed(), 1.0f) << "a parked car ignores its throttle and holds its brakes";
    car->SetHeadLight(true);
    EXPECT_TRUE(car->HeadLight());
    car->SetHeadLight(false);
    car->SetLowBeam(true);
    EXPECT_TRUE(car->HeadLight()) << "either beam counts";
}

TEST_F(CarControllerTest, CrashesAreReportedAboveTheMinimumForceExceptForTheBall) {
    CarController* car = Car(Tuning(600, 200));
    int crashes = 0;
    car->OnCrash.Add([&](const engine::Collision&) { ++crashes; });
    auto wall = Node::Create("wall");
    wall->GetTransform().SetPosition({0, 1, 60});
    wall->AddComponent<engine::BoxCollider>()->size = {20, 2, 1};
    car->SetThrottle(1.0f);
    // The loop ends with the first report, so a count of exactly one also shows that a single step
    // does not report the same hit twice. If the wall is not reached within 6 s the count stays at
    // zero.
    for (int i = 0; i < 300 && crashes == 0; ++i) Steps(1);
    EXPECT_EQ(crashes, 1);

    SetUp();
    CarController* other = Car(Tuning(600, 200));
    int ballCrashes = 0;
    other->OnCrash.Add([&](const engine::Collision&) { ++ballCrashes; });
    auto ball = Node::Create("ball");
    ball->SetLayer(engine::Layers::Ball);
    ball->GetTransform().SetPosition({0, 0.8f, 40});
    ball->AddComponent<engine::SphereCollider>()->radius = 0.8f;
    // A heavy ball makes the hit a hard one, so it is the ball's layer and not a weak impact that
    // should keep the crash from being reported.
    ball->AddComponent<engine::RigidBody>()->SetMass(400.0f);
    other->SetThrottle(1.0f);
    Steps(250);
    // Without this check the zero count below would also pass if the car had missed the ball,
    // which started at z 40.
    EXPECT_GT(ball->GetTransform().Position().z, 45.0f) << "the car hit the ball";
    EXPECT_EQ(ballCrashes, 0);
}

}  // namespace
