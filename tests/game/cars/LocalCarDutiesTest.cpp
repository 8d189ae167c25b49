/*
 * Drives built cars on the drive-test track and checks what the LocalCarDuties component leaves
 * behind: the figures in a player's stats, the car's reset point and the requested vibrations.
 * Each test builds a car through the fixture, sets its controls, advances the engine by fixed
 * steps and compares the totals with values measured from the car itself. The engine, the current
 * player and the vibration hook are global state, so they are reset around each test, and two
 * tests repeat that reset midway to start a second scenario from zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarBuilder.h"
#include "engine/vehicle/CarController.h"
#include "game/account/Config.h"
#include "game/cars/CarUpgradeMapping.h"
#include "game/cars/DriveTest.h"
#include "game/cars/LocalCarDuties.h"
#include "game/gameplay/CarOwner.h"
#include "game/session/PlayInfo.h"
#include "game/session/Player.h"

namespace game {
namespace {

class LocalCarDutiesTest : public ::testing::Test {
  protected:
    // Also called from inside tests, so it must work when run repeatedly. Cars from before the
    // call are not used afterwards; the tests build new ones.
    void SetUp() override {
        engine::Engine::Reset();
        PlayInfo::ResetForTests();
        LocalCarDuties::ResetForTests();
        vibrations.clear();
        // Installed after the reset, and it captures this fixture, so it may only be called while
        // the fixture is alive. Durations are recorded in call order.
        LocalCarDuties::vibrate = [this](int ms) { vibrations.push_back(ms); };
        track = DriveTest::BuildTrack();
    }
    void TearDown() override {
        engine::Engine::Reset();
        LocalCarDuties::ResetForTests();
        PlayInfo::ResetForTests();
    }
    // The 25 steps let the car settle on its springs, so tests start with a grounded car. Those
    // steps already run the duties: they can record a reset point and add to the stats, which some
    // tests clear again.
    engine::CarController* Car(const glm::vec3& at, const char* name = "car") {
        engine::CarController* car = engine::CarBuilder::Build(name, nullptr, at);
        engine::VehicleTuning t;
        t.maxEngineTorqueNm = 600.0f;
        t.maxSpeedKmh = 220.0f;
        car->ApplyTuning(t);
        car->GetNode().AddComponent<LocalCarDuties>();
        Steps(25);
        return car;
    }
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(engine::Time::FixedDeltaTime());
    }
    PlayerStats& Stats() { return PlayInfo::player->stats; }
    // Kinds of buzz are told apart only by their configured duration.
    int Count(int ms) const { return static_cast<int>(std::count(vibrations.begin(), vibrations.end(), ms)); }

    TestTrack track;
    std::vector<int> vibrations;
};

TEST_F(LocalCarDutiesTest, SpeedAndDistanceFollowTheDriveAndTheResetPointMovesInTenMetreSteps) {
    engine::CarController* car = Car(track.straightStart);
    ASSERT_TRUE(car->LastResetPoint().has_value()) << "recorded as soon as it is grounded";
    glm::vec3 start = car->GetTransform().Position();
    car->SetThrottle(1.0f);
    float fastest = 0.0f;
    std::vector<glm::vec3> points;
    for (int i = 0; i < 250; ++i) {
        Steps(1);
        fastest = std::max(fastest, car->Speed());
        const glm::vec3& p = car->LastResetPoint()->position;
        if (points.empty() || points.back() != p) points.push_back(p);
        // The point moves only after a gap of more than 10 m, so 2 m are allowed for overshoot.
        EXPECT_LE(glm::length(car->GetTransform().Position() - p), 10.0f + 2.0f);
    }
    // Compared with the highest speed seen, not the final one.
    EXPECT_NEAR(Stats().speed, fastest, fastest * 0.02f);
    // km/h times seconds: 3.6 per metre travelled.
    float metres = glm::length(car->GetTransform().Position() - start);
    // Straight-line displacement stands in for the path driven, which holds only because the car
    // is never steered. For example, 100 m should give 360, within 18.
    EXPECT_NEAR(Stats().distance, metres * 3.6f, metres * 3.6f * 0.05f);
    ASSERT_GT(points.size(), 5u);
    for (std::size_t i = 1; i < points.size(); ++i) EXPECT_GT(glm::length(points[i] - points[i - 1]), 10.0f);
    EXPECT_EQ(Stats().drift, 0.0f);
    EXPECT_TRUE(vibrations.empty()) << "nothing to feel on a straight";
}

TEST_F(LocalCarDutiesTest, TheRampGivesAJumpAndTheAirDoesNotMoveTheResetPoint) {
    engine::CarController* car = Car(track.rampApproach);
    car->SetThrottle(1.0f);
    bool sawAir = false;
    glm::vec3 pointInAir(0.0f);
    for (int i = 0; i < 50 * 15; ++i) {
        Steps(1);
        if (car->IsAirborne()) {
            const glm::vec3 p = car->LastResetPoint()->position;
            // The first airborne step has no earlier point to compare with, so it only stores one.
            if (sawAir) {
                EXPECT_EQ(p, pointInAir);
            }
            pointInAir = p;
            sawAir = true;
        } else if (sawAir) {
            // Stops at the first landing, so only one flight is examined; the 750-step limit ends
            // the loop if the car never takes off.
            break;
        }
    }
    ASSERT_TRUE(sawAir);
    EXPECT_GT(Stats().jump, track.rampHeight * 0.8f);
    EXPECT_LT(Stats().jump, 20.0f);
}

TEST_F(LocalCarDutiesTest, HandbrakeDriftCountsAndBuzzesEveryDriftingStep) {
    engine::CarController* car = Car(track.straightStart);
    car->SetThrottle(1.0f);
    while (car->Speed() < 80.0f) Steps(1);
    // Only the recorded buzzes are cleared. The drift total keeps running, so the comparison below
    // relies on the straight run-up adding next to nothing.
    vibrations.clear();
    car->SetThrottle(0.5f);
    car->SetSteer(0.7f);
    car->SetHandBrake(1.0f);
    int drifting = 0;
    float expected = 0.0f;
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        if (car->IsDrifting() && car->IsGrounded()) {
            ++drifting;
            // An angle of 0.5 rad adds 0.5 * 0.02 * 100 = 1 for the step; the absolute value makes
            // slides to either side count.
            expected += std::abs(car->DriftAngleRadians() * 0.02f * 100.0f);
        }
    }
    ASSERT_GT(drifting, 10);
    EXPECT_NEAR(Stats().drift, expected, expected * 0.05f + 1.0f);
    EXPECT_EQ(Count(Config::GameplayValues().vibration.carDrift), drifting);
}

TEST_F(LocalCarDutiesTest, RammingAnotherCarScoresAttackAndBuzzesButTheBallDoesNeither) {
    engine::CarController* me = Car(track.straightStart);
    engine::CarController* other = Car(track.straightStart + glm::vec3(0, 0, 40), "other");
    other->SetExternalController(true);  // a remote car: keeps no statistics of its own
    other->SetCanControl(true);
    me->SetThrottle(1.0f);
    // Leaves the loop on the first step that scores, so the single expected buzz belongs to the
    // first hit and not to later contacts.
    for (int i = 0; i < 300 && Stats().attack == 0.0f; ++i) Steps(1);
    EXPECT_GT(Stats().attack, 5.0f) << "a head-on ram at speed";
    EXPECT_EQ(Count(Config::GameplayValues().vibration.carCrash), 1);

    SetUp();
    engine::CarController* car = Car(track.straightStart);
    auto ball = engine::Node::Create("ball");
    ball->SetLayer(engine::Layers::Ball);
    ball->GetTransform().SetPosition(track.straightStart + glm::vec3(0, 0.8f, 30));
    ball->AddComponent<engine::SphereCollider>()->radius = 0.8f;
    ball->AddComponent<engine::RigidBody>()->SetMass(300.0f);
    car->SetThrottle(1.0f);
    Steps(200);
    // The ball started 30 m ahead, so this proves it was pushed over 5 m; without contact the two
    // zero checks would prove nothing.
    EXPECT_GT(ball->GetTransform().Position().z, track.straightStart.z + 35.0f) << "the ball was hit";
    EXPECT_EQ(Stats().attack, 0.0f);
    EXPECT_EQ(Count(Config::GameplayValues().vibration.carCrash), 0);
}

TEST_F(LocalCarDutiesTest, RemoteAndParkedCarsKeepNoStatisticsAndLeaveTheResetPoint) {
    for (int kind = 0; kind < 2; ++kind) {
        SetUp();
        engine::CarController* car = Car(track.straightStart);
        // Settling under local control has recorded a point. It is cleared so that any point found
        // at the end must come from the remote or parked phase.
        car->ClearResetPoint();
        if (kind == 0)
            car->SetExternalController(true);
        else
            car->SetCanControl(false);
        Stats().Reset();  // settling on the springs counted as the local car's
        car->SetThrottle(1.0f);
        car->SetHandBrake(kind == 0 ? 1.0f : 0.0f);
        Steps(200);
        EXPECT_EQ(Stats().speed, 0.0f);
        EXPECT_EQ(Stats().distance, 0.0f);
        EXPECT_FALSE(car->LastResetPoint().has_value());
        EXPECT_TRUE(vibrations.empty());
        TearDown();
    }
}

TEST_F(LocalCarDutiesTest, ACarDrivenHereBesidesTheLocalOneScoresForItsPlayerAndIsSentBackToItsOwnPoint) {
    engine::CarController* local = Car(track.straightStart + glm::vec3(-50, 0, 0), "local");
    engine::CarController* car = Car(track.straightStart);
    auto bot = std::make_shared<Player>();
    auto* owner = car->GetNode().AddComponent<CarOwner>();
    owner->owner = bot;
    ASSERT_TRUE(local->LastResetPoint().has_value());
    const glm::vec3 localPoint = local->LastResetPoint()->position;
    // Drops what settling added for the local player, so a later non-zero distance could only come
    // from the other car's drive.
    Stats().Reset();
    car->SetThrottle(1.0f);
    Steps(300);
    car->SetThrottle(0.0f);
    ASSERT_TRUE(car->LastResetPoint().has_value());
    const glm::vec3 own = car->LastResetPoint()->position;
    EXPECT_GT(own.z, track.straightStart.z + 10.0f) << "the point follows the drive";
    EXPECT_EQ(local->LastResetPoint()->position, localPoint) << "the local car's point is left";
    EXPECT_GT(bot->stats.distance, 0.0f);
    EXPECT_EQ(Stats().distance, 0.0f) << "the local player's statistics are left";
    // On its roof beside the road, as a teleport zone finds it.
    car->Transport(own + glm::vec3(6, 2, 0), glm::angleAxis(glm::pi<float>(), glm::vec3(0, 0, 1)));
    // Time to drop and come to rest about 6 m from the point, far outside the 0.5 m accepted after
    // the teleport.
    Steps(60);
    owner->Teleport();
    Steps(2);
    EXPECT_LT(glm::length(car->GetTransform().Position() - own), 0.5f);
}

}  // namespace
}  // namespace game
