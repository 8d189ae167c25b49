// Tilt steering: the roll read from the accelerometer in each screen rotation, the dead zone and the
// limit, the low-pass filter's lag, and a device lying flat.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/Accelerometer.h"
#include "framework/input/TiltFilter.h"

namespace {

using Dorvek::TiltFilter;
using Rotation = engine::Accelerometer::Rotation;
constexpr float kG = 9.80665f;

TEST(TiltFilter, DeadZoneAndLimitMapRollOntoSteering) {
    TiltFilter f;
    f.deadZoneDegrees = 4.0f;
    f.limitDegrees = 28.0f;
    struct Case {
        float roll, steer;
    } cases[] = {
        {0.0f, 0.0f},  {3.9f, 0.0f},     {-4.0f, 0.0f},  // inside the dead zone: straight ahead
        {16.0f, 0.5f}, {-16.0f, -0.5f},                  // half way from its edge to the limit
        {28.0f, 1.0f}, {-28.0f, -1.0f},                  // the limit is full lock...
        {75.0f, 1.0f}, {-170.0f, -1.0f},                 // ...and so is everything past it
    };
    for (const Case& c : cases) EXPECT_NEAR(f.SteerFor(c.roll), c.steer, 1e-5f) << "roll " << c.roll;
}

TEST(TiltFilter, RollOfADeviceTurnedClockwiseInEachScreenRotation) {
    TiltFilter f;
    // A device turned `turn` degrees clockwise (as its player sees it) from upright in `rotation`:
    // gravity's reaction, in the device's own axes, then seen through the screen's rotation.
    auto reading = [](Rotation rotation, float turn) {
        const float t = glm::radians(turn);
        const glm::vec3 screen{-std::sin(t) * kG, std::cos(t) * kG, 0.0f};
        // Undo the screen mapping to get what the sensor reports in the device's axes.
        for (const glm::vec3& d : {glm::vec3(screen.y, -screen.x, 0), glm::vec3(-screen.y, screen.x, 0),
                                   glm::vec3(-screen.x, -screen.y, 0), screen})
            if (glm::length(engine::Accelerometer::ToScreenAxes(d, rotation) - screen) < 1e-4f) return d;
        ADD_FAILURE() << "no device reading maps onto the screen reading";
        return screen;
    };
    for (Rotation r :
         {Rotation::Portrait, Rotation::Landscape, Rotation::PortraitFlipped, Rotation::LandscapeFlipped})
        for (float turn : {0.0f, 20.0f, -35.0f}) {
            auto roll = f.RollDegrees(engine::Accelerometer::ToScreenAxes(reading(r, turn), r));
            ASSERT_TRUE(roll.has_value());
            EXPECT_NEAR(*roll, turn, 1e-3f) << "rotation " << static_cast<int>(r);
        }
    // A phone held in landscape with its top to the left reads gravity on its x axis when level...
    EXPECT_NEAR(*f.RollDegrees(engine::Accelerometer::ToScreenAxes({kG, 0, 0}, Rotation::Landscape)), 0.0f,
                1e-4f);
    // ...and turned clockwise like a wheel to the right, part of it moves onto its y axis.
    const glm::vec3 right{kG * std::cos(glm::radians(20.0f)), kG * std::sin(glm::radians(20.0f)), 0};
    EXPECT_NEAR(*f.RollDegrees(engine::Accelerometer::ToScreenAxes(right, Rotation::Landscape)), 20.0f,
                1e-3f);
    // Held leaning 72 degrees back (a player lying on a sofa), the turn still reads the same.
    const float lean = glm::radians(72.0f), turn = glm::radians(20.0f);
    const glm::vec3 leaning{-std::sin(turn) * std::cos(lean) * kG, std::cos(turn) * std::cos(lean) * kG,
                            std::sin(lean) * kG};
    EXPECT_NEAR(*f.RollDegrees(leaning), 20.0f, 1e-3f);
    // Lying flat on a table gravity is out of the screen's plane: no roll to read.
    EXPECT_FALSE(f.RollDegrees({0.3f, -0.2f, kG}).has_value());
}

TEST(TiltFilter, SmoothsTremorAndReturnsToStraightWhenFlatOrWithoutSensor) {
    TiltFilter f;
    const auto turned = [](float deg) {
        return glm::vec3(-std::sin(glm::radians(deg)) * kG, std::cos(glm::radians(deg)) * kG, 0.0f);
    };
    // The first reading is taken as it is, without lag from level.
    EXPECT_NEAR(f.Update(turned(16.0f), 1.0f / 60), 0.5f, 1e-4f);
    // A sudden turn to full lock is followed within a few time constants, not in one frame.
    const float first = f.Update(turned(40.0f), 1.0f / 60);
    EXPECT_GT(first, 0.5f);
    EXPECT_LT(first, 0.9f);
    for (int i = 0; i < 60; ++i) f.Update(turned(40.0f), 1.0f / 60);
    EXPECT_FLOAT_EQ(f.Update(turned(40.0f), 1.0f / 60), 1.0f);
    // Held level, a shake of ±6 degrees at 15 Hz stays inside the dead zone once filtered.
    f.Reset();
    f.Update(turned(0.0f), 1.0f / 60);
    float worst = 0.0f;
    for (int i = 0; i < 120; ++i) {
        const float shake = (i / 2) % 2 ? 6.0f : -6.0f;
        worst = std::max(worst, std::abs(f.Update(turned(shake), 1.0f / 60)));
    }
    EXPECT_EQ(worst, 0.0f);
    // Laid flat (or the sensor gone) the steering settles back to straight ahead.
    for (int i = 0; i < 60; ++i) f.Update(glm::vec3(0, 0, kG), 1.0f / 60);
    EXPECT_EQ(f.Update(std::nullopt, 1.0f / 60), 0.0f);
}

}  // namespace
