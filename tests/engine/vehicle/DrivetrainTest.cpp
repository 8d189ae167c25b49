/*
 * Exercises gear ratios, torque curve and shifting as plain arithmetic, without a car or an engine
 * loop. Rebuild derives the ratios and the curve from the tuning values, so it comes before any
 * other call; Step then advances revs and gear from a given wheel speed. The last test covers the
 * tyre friction curve and the preset lookup, which need no drivetrain.
 */
#include <gtest/gtest.h>

#include "engine/vehicle/Drivetrain.h"
#include "engine/vehicle/VehicleTuning.h"

namespace {

using engine::Drivetrain;

TEST(DrivetrainTest, TopGearAtTheRevLimitIsTheTopSpeedForAnyCar) {
    struct Case {
        float torque, rpm, peak, kmh;
    };
    for (Case c : {Case{150, 7000, 4500, 180}, Case{1000, 7500, 5500, 300}, Case{2000, 8000, 6500, 420}}) {
        Drivetrain d;
        const float r = 0.34f;
        d.Rebuild(c.torque, c.rpm, c.peak, c.kmh, r, 12000.0f, 1.0f);
        // Speed in m/s over the wheel circumference, times 60. For 180 km/h that is 50 / 2.136 *
        // 60, about 1404 rpm, so top gear and final drive together must multiply by about 4.98 to
        // reach 7000.
        float wheelRpmAtTop = (c.kmh / 3.6f) / (6.2831853f * r) * 60.0f;
        EXPECT_NEAR(wheelRpmAtTop * d.Ratio(d.GearCount()) * Drivetrain::FinalDrive, c.rpm, c.rpm * 1e-3f);
        for (int g = 2; g <= d.GearCount(); ++g) EXPECT_LT(d.Ratio(g), d.Ratio(g - 1)) << "gear " << g;
        EXPECT_GE(d.Ratio(1) / d.Ratio(d.GearCount()), 2.49f);
        // The curve peaks at the torque rpm and the limiter cuts at the rev limit.
        EXPECT_NEAR(d.TorqueAt(c.peak), c.torque, c.torque * 1e-3f);
        EXPECT_LT(d.TorqueAt(c.peak - 800), d.TorqueAt(c.peak));
        EXPECT_LT(d.TorqueAt(c.peak + 800), d.TorqueAt(c.peak));
        EXPECT_EQ(d.TorqueAt(c.rpm), 0.0f);
        EXPECT_EQ(d.TorqueAt(c.rpm + 100), 0.0f);
    }
}

TEST(DrivetrainTest, ShiftsUpAtTheThresholdAndDownWhenSlowing) {
    Drivetrain d;
    d.Rebuild(400, 7000, 4500, 200, 0.34f, 12000.0f, 1.0f);
    float wheelRpm = 0.0f;
    int upShifts = 0;
    for (int i = 0; i < 2000 && d.Gear() < d.GearCount(); ++i) {
        wheelRpm += 2.0f;
        d.Step(wheelRpm, 1.0f, false, 0.02f);
        if (d.ShiftedUp()) ++upShifts;
        EXPECT_LE(d.Rpm(), d.MaxRpm() * 1.01f);
    }
    EXPECT_EQ(d.Gear(), d.GearCount());
    // One up-shift per gear shows that none was skipped and that the box did not hunt between two
    // gears.
    EXPECT_EQ(upShifts, d.GearCount() - 1);
    // Eight seconds at a slow wheel speed with the throttle closed leave time to shift down
    // through all the gears.
    for (int i = 0; i < 400; ++i) d.Step(50.0f, 0.0f, false, 0.02f);
    EXPECT_EQ(d.Gear(), 1);
    // No drive while a shift is under way.
    Drivetrain s;
    s.Rebuild(400, 7000, 4500, 200, 0.34f, 12000.0f, 1.0f);
    for (int i = 0; i < 100 && !s.Shifting(); ++i) s.Step(static_cast<float>(i) * 40.0f, 1.0f, false, 0.02f);
    ASSERT_TRUE(s.Shifting());
    EXPECT_EQ(s.WheelTorque(1.0f), 0.0f);
}

TEST(DrivetrainTest, FrictionCurveRisesToItsExtremumAndSettlesOnItsAsymptote) {
    // The values are slip and height of the extremum, slip and height of the asymptote, then
    // stiffness, which scales the result. The sign of the slip is ignored, and past 0.5 the curve
    // stays flat.
    engine::WheelFrictionCurve c{0.2f, 1.0f, 0.5f, 0.5f, 1.0f};
    EXPECT_FLOAT_EQ(c.Evaluate(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.2f), 1.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(-0.2f), 1.0f);
    EXPECT_GT(c.Evaluate(0.1f), 0.5f);
    EXPECT_LT(c.Evaluate(0.35f), 1.0f);
    EXPECT_GT(c.Evaluate(0.35f), 0.5f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(c.Evaluate(3.0f), 0.5f);
    c.stiffness = 2.0f;
    EXPECT_FLOAT_EQ(c.Evaluate(0.2f), 2.0f);
    // An index out of range falls back to Racing.
    EXPECT_STREQ(engine::BehaviourPresets::Get(99).name, "Racing");
    EXPECT_STREQ(engine::BehaviourPresets::Get(2).name, "Drift");
}

}  // namespace
