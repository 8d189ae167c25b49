/*
 * Checks how upgrade levels turn into vehicle tuning, first as numbers and then on a simulated
 * track. The fixture resets the engine and the shared car configuration, then installs the mapper;
 * a test may swap in a configuration with its own car count and overlap. The number tests compare
 * mapped values with the ends of each range. The driving test builds a fresh world for each run,
 * changes one upgrade at a time and compares speeds and times between the lowest and highest
 * level.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/vehicle/CarBuilder.h"
#include "engine/vehicle/CarController.h"
#include "game/cars/CarUpgradeMapping.h"
#include "game/cars/DriveTest.h"
#include "game/records/CarsConfig.h"

namespace game {
namespace {

class CarUpgradeMappingTest : public ::testing::Test {
  protected:
    // The driving test also calls this by hand between runs to start over. It drops the
    // configuration as well, so a test that needs its own must call Use again afterwards.
    void SetUp() override {
        engine::Engine::Reset();
        CarsConfig::ResetForTests();
        CarUpgradeMapping::Install();
    }
    void TearDown() override {
        engine::Engine::Reset();
        CarsConfig::ResetForTests();
    }
    // The overlap sets how many levels there are: 0 gives levels 0 and 1, and 4 gives levels 0 to
    // 5, as the tests below use them.
    static void Use(int count, int overlap) {
        auto config = std::make_shared<CarsConfig>();
        config->count = count;
        config->overlap = overlap;
        CarsConfig::SetInstance(config);
    }
    static CarUpgrades All(int level) {
        CarUpgrades u;
        u.acceleration = u.handling = u.speed = u.brake = u.nitros = static_cast<std::uint8_t>(level);
        return u;
    }
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(engine::Time::FixedDeltaTime());
    }
    // A car on the test track's straight with these upgrades, settled on its springs.
    static engine::CarController* Car(int id, const CarUpgrades& u) {
        // The track must exist before the car, which is placed at the start point the track
        // returns and then needs ground to settle on.
        TestTrack track = DriveTest::BuildTrack();
        engine::CarController* car = engine::CarBuilder::Build("car", nullptr, track.straightStart);
        CarUpgradeMapping::Apply(*car, id, u);
        // 25 steps are half a second at the 0.02 s per step that SecondsTo counts with.
        Steps(25);
        return car;
    }
    // Returns simulated seconds, counted in steps: reaching the speed on step 100 gives 2.0. The
    // throttle stays fully open on return, so a caller that wants to brake must release it first.
    static float SecondsTo(engine::CarController* car, float kmh) {
        car->SetThrottle(1.0f);
        for (int i = 1; i < 50 * 40; ++i) {
            Steps(1);
            if (car->Speed() >= kmh) return static_cast<float>(i) * 0.02f;
        }
        // Not reached within 1999 steps, just under 40 s. Callers assert a result above zero, so
        // this value fails the test instead of passing as a very short time.
        return -1.0f;
    }
};

TEST_F(CarUpgradeMappingTest, WeakestAndStrongestLevelsGiveTheTableEnds) {
    Use(20, 0);  // MaxLevel 1: car 0 at level 0 has every factor 0, car 19 at level 1 every factor 1
    struct Case {
        int id, level;
        float f;
    };
    // With a factor of 0 or 1 each formula below gives one end of its range; engine torque, for
    // example, is 150 at factor 0 and 150 + 1850 = 2000 at factor 1.
    for (Case c : {Case{0, 0, 0.0f}, Case{19, 1, 1.0f}}) {
        SCOPED_TRACE("factor " + std::to_string(c.f));
        CarUpgrades u = All(c.level);
        engine::VehicleTuning t = CarUpgradeMapping::Map(c.id, u);
        const float f = c.f;
        EXPECT_TRUE(t.steeringAssistance);
        EXPECT_FLOAT_EQ(t.gearShiftThreshold, 1.0f);
        EXPECT_FLOAT_EQ(t.maxEngineTorqueNm, 150.0f + 1850.0f * f);
        EXPECT_FLOAT_EQ(t.maxSpeedKmh, static_cast<float>(CarsConfig::Values::GetSpeed(c.id, c.level)));
        EXPECT_FLOAT_EQ(t.maxEngineRpm, 7000.0f + 1000.0f * f);
        EXPECT_FLOAT_EQ(t.maxTorqueRpm, 4500.0f + 2000.0f * f);
        EXPECT_FLOAT_EQ(t.antiRollFrontNpm, 1000.0f + 6500.0f * f);
        EXPECT_FLOAT_EQ(t.antiRollRearNpm, 1000.0f + 6500.0f * f);
        EXPECT_FLOAT_EQ(t.steeringAssistLinear, 0.1f + 0.9f * f);
        EXPECT_FLOAT_EQ(t.steeringAssistAngular, 0.1f + 0.9f * f);
        // Runs the other way from its neighbours: it falls from 1.0 to 0.01 as the car gets
        // stronger.
        EXPECT_FLOAT_EQ(t.counterSteering, 1.0f - 0.99f * f);
        EXPECT_FLOAT_EQ(t.highSpeedSteerAngleDeg, 3.0f + 4.0f * f);
        EXPECT_FLOAT_EQ(t.highSpeedSteerAngleAtKmh, 100.0f + 200.0f * f);
        EXPECT_FLOAT_EQ(t.brakeTorqueNm, static_cast<float>(CarsConfig::Values::GetBrake(c.id, c.level)));
        // The configuration holds nitro figures in percent, while the tuning takes fractions, so
        // 25 would become 0.25.
        EXPECT_FLOAT_EQ(t.nitroConsumptionPerSecond,
                        CarsConfig::Values::GetNosConsumption(c.id, c.level) / 100.0f);
        EXPECT_FLOAT_EQ(t.nitroRefillPerSecond, CarsConfig::Values::GetNosRegenerate(c.id, c.level) / 100.0f);
    }
    const engine::VehicleTuning low = CarUpgradeMapping::Map(0, All(0));
    const engine::VehicleTuning high = CarUpgradeMapping::Map(19, All(1));
    // The curves are compared as a whole. The first number does not move the same way in both: it
    // rises from 0.2 to 0.25 sideways but falls from 0.4 to 0.2 forwards.
    EXPECT_EQ(low.sidewaysFriction, (engine::WheelFrictionCurve{0.2f, 1.0f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(high.sidewaysFriction, (engine::WheelFrictionCurve{0.25f, 2.0f, 2.0f, 2.0f, 1.0f}));
    EXPECT_EQ(low.forwardFriction, (engine::WheelFrictionCurve{0.4f, 1.0f, 0.8f, 0.75f, 1.0f}));
    EXPECT_EQ(high.forwardFriction, (engine::WheelFrictionCurve{0.2f, 2.0f, 2.0f, 2.0f, 1.0f}));
}

TEST_F(CarUpgradeMappingTest, OptionsSwitchNitroTurboAndFlamesAndTheControllerUsesTheMapping) {
    CarUpgrades u;
    EXPECT_FALSE(CarUpgradeMapping::Map(3, u).useNitros);
    u.SetUseNitros(true);
    u.SetUseExhaustFlame(true);
    engine::VehicleTuning t = CarUpgradeMapping::Map(3, u);
    EXPECT_TRUE(t.useNitros);
    EXPECT_FALSE(t.useTurbo);
    EXPECT_TRUE(t.useExhaustFlame);

    EXPECT_TRUE(engine::CarController::HasUpgradeMapper());
    engine::CarController* car = Car(4, All(1));
    EXPECT_FLOAT_EQ(car->Tuning().maxSpeedKmh, static_cast<float>(CarsConfig::Values::GetSpeed(4, 1)));
    // Nitros only, with Drift selected: no drive mode is owned, so the preset stays.
    CarUpgrades nitroOnly = All(1);
    nitroOnly.options = CarOptions::Nitros;
    nitroOnly.driveMode = CarOptions::Drift;
    CarUpgradeMapping::Apply(*car, 4, nitroOnly);
    EXPECT_EQ(car->BehaviourIndex(), engine::BehaviourPresets::Racing);
    CarUpgrades drift = nitroOnly;
    drift.options = CarOptions::Nitros | CarOptions::Drift;
    // Applied to the same car again, so this also shows that a second mapping replaces the
    // behaviour chosen by the first.
    CarUpgradeMapping::Apply(*car, 4, drift);
    EXPECT_EQ(car->BehaviourIndex(), engine::BehaviourPresets::Drift);
}

TEST_F(CarUpgradeMappingTest, UpgradesYouCanFeelOnTheTrack) {
    Use(20, 4);  // six levels per parameter
    const int id = 5;
    // Top speed: each level settles within 3 % of its figure and never passes it.
    for (int level : {0, 5}) {
        // Clears the previous car and track, which would otherwise still be in the world with the
        // new ones.
        SetUp();
        Use(20, 4);
        // The other upgrades stay at level 2, so a difference between runs can come only from the
        // one under test.
        CarUpgrades u = All(2);
        u.speed = static_cast<std::uint8_t>(level);
        engine::CarController* car = Car(id, u);
        const float top = static_cast<float>(CarsConfig::Values::GetSpeed(id, level));
        car->SetThrottle(1.0f);
        float fastest = 0.0f;
        for (int i = 0; i < 50 * 40; ++i) {
            Steps(1);
            // The peak is kept apart from the final speed: the final speed shows where the car
            // settles, the peak shows whether it overshot on the way.
            fastest = std::max(fastest, car->Speed());
        }
        EXPECT_GE(car->Speed(), top * 0.97f) << "speed level " << level;
        EXPECT_LE(fastest, top + 0.01f) << "speed level " << level;
    }
    // Acceleration: the top level reaches 100 km/h sooner.
    float times[2];
    for (int i = 0; i < 2; ++i) {
        SetUp();
        Use(20, 4);
        CarUpgrades u = All(2);
        // Gives level 0 on the first pass and level 5, the highest, on the second.
        u.acceleration = static_cast<std::uint8_t>(i * 5);
        times[i] = SecondsTo(Car(id, u), 100.0f);
        ASSERT_GT(times[i], 0.0f);
    }
    // Asks for a clear gain, not just any: if level 0 needs 10 s, level 5 must need less than 8.5
    // s.
    EXPECT_LT(times[1], times[0] * 0.85f);
    // Brakes: the top level stops from 100 km/h sooner.
    float stops[2];
    for (int i = 0; i < 2; ++i) {
        SetUp();
        Use(20, 4);
        CarUpgrades u = All(2);
        u.brake = static_cast<std::uint8_t>(i * 5);
        engine::CarController* car = Car(id, u);
        ASSERT_GT(SecondsTo(car, 100.0f), 0.0f);
        car->SetThrottle(0.0f);
        car->SetBrake(1.0f);
        // Stays negative if the car is still moving after 1499 steps, just under 30 s, and the
        // assertion after the loop then fails.
        stops[i] = -1.0f;
        for (int s = 1; s < 50 * 30; ++s) {
            Steps(1);
            // Below 1 km/h counts as stopped, so the timing does not depend on the speed reaching
            // exactly zero.
            if (car->Speed() < 1.0f) {
                stops[i] = static_cast<float>(s) * 0.02f;
                break;
            }
        }
        ASSERT_GT(stops[i], 0.0f);
    }
    EXPECT_LT(stops[1], stops[0] * 0.85f);
}

}  // namespace
}  // namespace game
