/*
 * Checks the car tuning arithmetic: a response curve places a car within a parameter's range, the
 * upgrade level moves it through its slice, and prices grow with level and car by percentages. The
 * configuration and the source of the price rules are static, so the fixture clears them around
 * each test and its helpers install known ones before values are read. The expected numbers rest
 * on the default base data, so changing those defaults changes them too.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "game/records/CarsConfig.h"

namespace game {
namespace {

class CarsConfigTest : public ::testing::Test {
  protected:
    void SetUp() override { CarsConfig::ResetForTests(); }
    void TearDown() override { CarsConfig::ResetForTests(); }

    static void Use(int count, int overlap) {
        auto config = std::make_shared<CarsConfig>();
        config->count = count;
        config->overlap = overlap;
        CarsConfig::SetInstance(config);
    }
    static void UsePercents(int mainPercent, int levelPercent) {
        // The source is a function that is called after this helper has returned, so it captures
        // the percentages by value.
        CarsConfig::SetPriceRulesSource([=] {
            UpgradePriceRules rules;
            rules.mainPercent = mainPercent;
            rules.levelPercent = levelPercent;
            return rules;
        });
    }
};

TEST_F(CarsConfigTest, DefaultCurveIsSmoothStep) {
    const ResponseCurve curve = ResponseCurve::EaseInOut();
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f}) {
        EXPECT_NEAR(curve.Evaluate(t), 3 * t * t - 2 * t * t * t, 1e-6f) << t;
    }
    // Input outside the keys is held at the nearest end instead of being extrapolated.
    EXPECT_EQ(curve.Evaluate(-1.0f), 0.0f);
    EXPECT_EQ(curve.Evaluate(2.0f), 1.0f);
}

TEST_F(CarsConfigTest, CurveUsesKeyTangents) {
    ResponseCurve linear;
    // Both tangents equal the slope between the keys, which turns the cubic into a straight line.
    linear.keys = {CurveKey{0, 0, 1, 1}, CurveKey{1, 1, 1, 1}};
    EXPECT_NEAR(linear.Evaluate(0.3f), 0.3f, 1e-6f);
    ResponseCurve three;
    // The keys are given out of order, and Normalize puts them in order of time: 0, 1, 2. At 1.5,
    // halfway between the values 3 and 5 with flat tangents, the result is 4.
    three.keys = {CurveKey{2, 5, 0, 0}, CurveKey{0, 1, 0, 0}, CurveKey{1, 3, 0, 0}};
    three.Normalize();
    EXPECT_FLOAT_EQ(three.Evaluate(1.0f), 3.0f);
    EXPECT_FLOAT_EQ(three.Evaluate(1.5f), 4.0f);
    // A curve without keys evaluates to 0 rather than failing.
    EXPECT_FLOAT_EQ(ResponseCurve{}.Evaluate(0.5f), 0.0f);
}

TEST_F(CarsConfigTest, SpeedSlicesWithConstructorDefaults) {
    Use(20, 0);
    EXPECT_EQ(CarsConfig::MaxLevel(), 1);
    struct Case {
        int car;
        IntPair slice;
    };
    // The speed range 180 to 420 over 20 slots gives slices 12 wide, whose starts run from 180 to
    // 408. Car 1 is at 1/19 of the curve, where smoothstep is about 0.008; times 228 that is 1.8,
    // so its slice starts at 181 after rounding down.
    for (const Case& c :
         {Case{0, {180, 192}}, Case{1, {181, 193}}, Case{10, {302, 314}}, Case{19, {408, 420}}}) {
        const IntPair slice = CarsConfig::GetParameterRange(CarsConfig::Instance().baseData.speed,
                                                            CarsConfig::Instance().curve, c.car);
        EXPECT_EQ(slice, c.slice) << "car " << c.car;
    }
}

TEST_F(CarsConfigTest, SpeedByLevelWithOverlap) {
    Use(20, 4);
    // An overlap of 4 stretches each slice to five slots, 5 * 12 = 60, so car 0 covers 180 to 240
    // and car 19 covers 360 to 420. Neighbouring cars therefore share speeds, and each level adds
    // 12.
    const int car0[] = {180, 192, 204, 216, 228, 240};
    const int car19[] = {360, 372, 384, 396, 408, 420};
    for (int level = 0; level <= 5; ++level) {
        EXPECT_EQ(CarsConfig::Values::GetSpeed(0, level), car0[level]) << level;
        EXPECT_EQ(CarsConfig::Values::GetSpeed(19, level), car19[level]) << level;
    }
    // Levels are limited to the valid range: 9 acts as the top level 5, and -3 as level 0.
    EXPECT_EQ(CarsConfig::Values::GetSpeed(19, 9), 420);
    EXPECT_EQ(CarsConfig::Values::GetSpeed(0, -3), 180);
    // Beyond the last slot the curve holds its end: such a car behaves like the last one.
    EXPECT_EQ(CarsConfig::Values::GetSpeed(25, 2), CarsConfig::Values::GetSpeed(19, 2));
    EXPECT_FLOAT_EQ(CarsConfig::Factors::GetSpeed(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(CarsConfig::Factors::GetSpeed(19, 5), 1.0f);
    // A factor is the position within the whole range, not within the car's own slice: (240 - 180)
    // / 240 = 0.25.
    EXPECT_FLOAT_EQ(CarsConfig::Factors::GetSpeed(0, 5), 60.0f / 240.0f);
}

TEST_F(CarsConfigTest, DownwardPairStaysInsideItsRange) {
    Use(20, 4);
    // This pair runs from 3000 down to 1500, so better cars and higher levels use less. The slice
    // and rounding arithmetic must hold for a falling range as well.
    EXPECT_EQ(CarsConfig::Values::GetNosConsumption(0, 0), 3000);
    int previous = 3000;
    for (int car = 0; car < 20; ++car) {
        for (int level = 0; level <= CarsConfig::MaxLevel(); ++level) {
            const int v = CarsConfig::Values::GetNosConsumption(car, level);
            EXPECT_GE(v, 1500);
            EXPECT_LE(v, 3000);
            // The comparison with the previous value is made within one car, because the next car
            // starts again at level 0 and may well be higher than the last value.
            if (car == 0) {
                EXPECT_LE(v, previous);
                previous = v;
            }
        }
    }
    EXPECT_LT(CarsConfig::Values::GetNosConsumption(19, 5), CarsConfig::Values::GetNosConsumption(0, 5));
}

TEST_F(CarsConfigTest, FewerThanTwoSlotsPutEveryCarFirst) {
    // With one slot there is no distance between a first and a last car to place others on, so car
    // 7 gets the same values as car 0.
    Use(1, 0);
    EXPECT_EQ(CarsConfig::Values::GetSpeed(7, 0), CarsConfig::Values::GetSpeed(0, 0));
}

TEST_F(CarsConfigTest, UpgradePricesRoundHalvesToEven) {
    Use(20, 4);
    UsePercents(100, 10);
    EXPECT_EQ(CarsConfig::Prices::GetAcceleration(5, 1), 376);  // 375.5
    // Both raw prices end in one half and go to the even neighbour. Rounding halves up would pass
    // the first check but give 977 here.
    EXPECT_EQ(CarsConfig::Prices::GetAcceleration(5, 3), 976);  // 976.5
    // With both percentages at zero the car index no longer matters, and the price is the base x
    // plus y for each level.
    UsePercents(0, 0);
    struct Case {
        int (*price)(int, int);
        IntPair pair;
    };
    const PriceModel defaults;
    for (const Case& c : {Case{CarsConfig::Prices::GetAcceleration, defaults.acceleration},
                          Case{CarsConfig::Prices::GetSpeed, defaults.speed},
                          Case{CarsConfig::Prices::GetHandling, defaults.handling},
                          Case{CarsConfig::Prices::GetBrake, defaults.brake},
                          Case{CarsConfig::Prices::GetNitros, defaults.nitros}}) {
        for (int level = 0; level < 5; ++level) EXPECT_EQ(c.price(7, level), c.pair.x + c.pair.y * level);
    }
}

TEST_F(CarsConfigTest, OptionPricesUseTheMainPercent) {
    Use(20, 4);
    // The remote configuration's defaults: mainPercent 200; turbo 500, backfire 300 in money; arcade 50,
    // drift and simulation 100 in gold.
    CarsConfig::SetPriceRulesSource([] { return UpgradePriceRules{}; });
    // The surcharge grows with the car index and the main percent. For gold it is 3 * 200 / 100 =
    // 6 for car 3, for money seven times that, 42. Car 0 pays the plain price.
    EXPECT_EQ(CarsConfig::Prices::GetTurbo(3), 500 + 42);
    EXPECT_EQ(CarsConfig::Prices::GetBackfire(3), 300 + 42);
    EXPECT_EQ(CarsConfig::Prices::GetArcade(3), 50 + 6);
    EXPECT_EQ(CarsConfig::Prices::GetDrift(0), 100);
    UsePercents(50, 0);
    EXPECT_EQ(CarsConfig::Prices::GetSimulation(1), 100);  // 0.5 rounds to 0
    EXPECT_EQ(CarsConfig::Prices::GetSimulation(3), 102);  // 1.5 rounds to 2
}

TEST_F(CarsConfigTest, FloorAndRoundHelpers) {
    // Rounds towards minus infinity, where a plain cast would give 0. Infinity has no int value,
    // so it is mapped to the smallest one.
    EXPECT_EQ(FloorToInt(-0.5f), -1);
    EXPECT_EQ(FloorToInt(std::numeric_limits<float>::infinity()), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(RoundToEven(2.5f), 2);
    EXPECT_EQ(RoundToEven(3.5f), 4);
    EXPECT_EQ(RoundToEven(-2.5f), -2);
}

TEST_F(CarsConfigTest, ShippedAssetLoadsAndKeepsDefaultsForMissingKeys) {
    // No configuration is installed here, so Instance() has to supply one itself. The checks are
    // lower bounds, which leaves room for tuning the asset.
    const CarsConfig& config = CarsConfig::Instance();
    EXPECT_GE(config.count, 8);
    EXPECT_GE(CarsConfig::MaxLevel(), 1);
    EXPECT_FALSE(config.curve.keys.empty());
    const auto partial =
        engine::Json::parse(R"({"count":5,"baseData":{"speed":{"x":100}}})").get<CarsConfig>();
    EXPECT_EQ(partial.count, 5);
    EXPECT_EQ(partial.overlap, 0);
    // Defaults also fill in at the nested levels: giving just speed.x leaves the other pairs, such
    // as brake, as they were.
    EXPECT_EQ(partial.baseData.speed.x, 100);
    EXPECT_EQ(partial.baseData.brake, (IntPair{1500, 4000}));
    EXPECT_EQ(partial.curve, ResponseCurve::EaseInOut());
}

}  // namespace
}  // namespace game
