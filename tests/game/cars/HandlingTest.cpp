// How the line-up drives: every car, unupgraded and fully upgraded, on the drive-test track, against
// the bands its class aims at; and a ram from the side, which should tip the struck car.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "game/cars/Car.h"
#include "game/cars/DriveTest.h"
#include "game/cars/Factory.h"
#include "game/records/CarsConfig.h"

namespace game {
namespace {

class HandlingTest : public ::testing::Test {
  protected:
    void SetUp() override { CarsConfig::ResetForTests(); }
    static CarUpgrades AllAt(int level) {
        CarUpgrades u;
        u.acceleration = u.speed = u.handling = u.brake = u.nitros = static_cast<std::uint8_t>(level);
        return u;
    }
};

TEST_F(HandlingTest, EveryCarStopsAcceleratesAndTopsOutWithinItsClassBand) {
    const int cars = static_cast<int>(Factory::Cars::GetAll().size());
    ASSERT_GE(cars, 2);
    const int top = CarsConfig::MaxLevel();
    struct Band {
        int level;
        float stopMin, stopMax;  // metres from 100 km/h
        float zeroTo100Min, zeroTo100Max;
    };
    // Unupgraded: about 0.9 to 1.2 g of braking (100-0 within 45 m) and 0-100 in 3 to 8 s; fully
    // upgraded: never quicker than 2.5 s, and stopping never better than a road tyre allows.
    const Band bands[] = {{0, 30.0f, 45.0f, 2.9f, 8.5f}, {top, 27.0f, 45.0f, 2.5f, 6.0f}};
    float slowestStart = 0.0f, quickestStart = 1e9f;
    for (int id = 0; id < cars; ++id) {
        float stopAt[2] = {0, 0}, zeroTo100At[2] = {0, 0};
        for (int b = 0; b < 2; ++b) {
            const Band& band = bands[b];
            const DriveTestFigures f = DriveTest::Run(id, AllAt(band.level));
            const std::string who = Factory::Cars::GetName(id) + " at level " + std::to_string(band.level);
            EXPECT_GE(f.stopFrom100Metres, band.stopMin) << who;
            EXPECT_LE(f.stopFrom100Metres, band.stopMax) << who;
            EXPECT_GE(f.zeroTo100Seconds, band.zeroTo100Min) << who;
            EXPECT_LE(f.zeroTo100Seconds, band.zeroTo100Max) << who;
            EXPECT_GE(f.topSpeedKmh, 145.0f) << who;
            EXPECT_LE(f.topSpeedKmh, 325.0f) << who;
            // The body moves: it leans in a hard turn and lands on its springs, but stays upright.
            EXPECT_GE(f.mostRollDegrees, 1.0f) << who;
            EXPECT_LE(f.mostRollDegrees, 8.0f) << who;
            EXPECT_GE(f.mostPitchDegrees, 1.0f) << who;
            EXPECT_TRUE(f.landedUpright) << who;
            stopAt[b] = f.stopFrom100Metres;
            zeroTo100At[b] = f.zeroTo100Seconds;
        }
        EXPECT_LT(stopAt[1], stopAt[0] - 2.0f) << "the upgrades shorten the stop of car " << id;
        EXPECT_LT(zeroTo100At[1], zeroTo100At[0]) << "the upgrades quicken car " << id;
        slowestStart = std::max(slowestStart, zeroTo100At[0]);
        quickestStart = std::min(quickestStart, zeroTo100At[0]);
    }
    // The classes spread: the cheapest car new is more than twice as slow to 100 as the best one new.
    EXPECT_GT(slowestStart, quickestStart * 2.0f);
}

TEST_F(HandlingTest, ARamFromTheSideTipsTheStruckCarAndALightKnockDoesNot) {
    struct Case {
        float kmh;
        bool tips;
    } cases[] = {{15.0f, false}, {60.0f, true}, {90.0f, true}};
    for (const Case& c : cases) {
        engine::Engine::Reset();
        TestTrack track = DriveTest::BuildTrack();
        auto model = Factory::Cars::CreatBaseModel(0);
        Car* struckCar = Factory::Cars::Create(*model, track.root);
        Car* strikerCar = Factory::Cars::Create(*model, track.root);
        ASSERT_TRUE(struckCar && strikerCar);
        auto* struck = struckCar->GetNode().GetComponent<engine::CarController>();
        auto* striker = strikerCar->GetNode().GetComponent<engine::CarController>();
        // The struck car stands across the striker's way, its left side towards it.
        const glm::vec3 at(0.0f, 0.3f, 0.0f);
        struck->Transport(at, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
        striker->Transport(at + glm::vec3(0, 0, -12.0f), glm::quat(1, 0, 0, 0));
        for (int i = 0; i < 40; ++i) engine::Engine::Step(engine::Time::FixedDeltaTime());
        struck->SetCanControl(false);  // parked, brakes on
        // The striker arrives at the speed of the case: set going just before the hit.
        striker->Body()->SetVelocity(glm::vec3(0, 0, c.kmh / 3.6f));
        striker->SetThrottle(0.5f);
        float mostRoll = 0.0f;
        for (int i = 0; i < 150; ++i) {
            engine::Engine::Step(engine::Time::FixedDeltaTime());
            const glm::vec3 up = struck->GetTransform().Up();
            mostRoll = std::max(mostRoll, glm::degrees(std::acos(std::clamp(up.y, -1.0f, 1.0f))));
        }
        std::printf("side hit at %.0f km/h: the struck car rolls %.0f degrees\n", double(c.kmh),
                    double(mostRoll));
        if (c.tips)
            EXPECT_GT(mostRoll, 25.0f) << c.kmh << " km/h";
        else
            EXPECT_LT(mostRoll, 10.0f) << c.kmh << " km/h";
        // Whatever it came to rest on, the reset button puts it back on its wheels.
        struck->SetCanControl(true);
        struck->ResetToLastPosition();
        for (int i = 0; i < 100; ++i) engine::Engine::Step(engine::Time::FixedDeltaTime());
        EXPECT_GT(struck->GetTransform().Up().y, 0.95f) << c.kmh << " km/h";
        EXPECT_EQ(struck->GroundedWheels(), 4) << c.kmh << " km/h";
    }
}

}  // namespace
}  // namespace game
