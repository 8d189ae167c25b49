// The Autopilot's turning rule: a target beside the car, inside the circle it turns at its speed, is
// circled for ever unless the car slows down (or, inside even its tightest circle, backs round).
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "game/gameplay/Autopilot.h"

namespace game {
namespace {

// A car whose full-lock circle is 4 m at a standstill and widens by a metre every 5 km/h.
float Radius(float kmh) {
    return 4.0f + kmh / 5.0f;
}

TEST(Autopilot, ReachSpeedIsTheFastestCircleThatPassesByTheTarget) {
    const struct {
        const char* what;
        glm::vec3 local;
        float slack;
        float expected;
    } cases[] = {
        {"straight ahead", {0, 0, 30}, 0, 150},
        {"beside the line, within the slack", {1.5f, 0, 8}, 2, 150},
        // The circle through (20, 0) from the car is 10 m across: 30 km/h.
        {"square to the right", {20, 0, 0}, 0, 30},
        {"square to the left", {-20, 0, 0}, 0, 30},
        // With 2 m slack the circle may be (400 - 4) / 36 = 11 m: 35 km/h.
        {"square to the right, with slack", {20, 0, 0}, 2, 35},
        {"inside the tightest circle", {5, 0, 1}, 0, 0},
        // Up in a loop: the road's curve takes the car there.
        {"high above, a little aside", {3, 25, 2}, 0, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(Autopilot::ReachSpeedKmh(c.local, c.slack, 150.0f, Radius), c.expected, 0.1f);
    }
}

TEST(Autopilot, ATargetTheCarCannotTurnToSlowsItEvenFlatOut) {
    const glm::quat ahead(1, 0, 0, 0);
    Autopilot::Options flatOut;
    flatOut.maxSpeedKmh = 80.0f;
    flatOut.fullThrottle = true;
    const glm::vec3 beside(20, 0, 3);
    // Reachable only at 30 km/h: going 80 it brakes, going 20 it may speed up.
    Autopilot::Inputs fast = Autopilot::Decide({}, ahead, 80.0f, beside, beside, false, flatOut, 30.0f);
    EXPECT_EQ(fast.throttle, 0.0f);
    EXPECT_GT(fast.brake, 0.5f);
    EXPECT_EQ(fast.steer, 1.0f);
    Autopilot::Inputs slow = Autopilot::Decide({}, ahead, 20.0f, beside, beside, false, flatOut, 30.0f);
    EXPECT_EQ(slow.throttle, 1.0f);
    // Lined up, flat out is flat out.
    const glm::vec3 onLine(0, 0, 40);
    EXPECT_EQ(Autopilot::Decide({}, ahead, 80.0f, onLine, onLine, false, flatOut, 150.0f).throttle, 1.0f);
}

TEST(Autopilot, InsideTheTightestCircleTheCarBacksRoundTowardsTheTarget) {
    const glm::quat ahead(1, 0, 0, 0);
    const Autopilot::Options o;
    for (const float side : {4.0f, -4.0f}) {
        SCOPED_TRACE(side);
        const glm::vec3 target(side, 0, 1);
        // Rolling slowly: the brake pedal (reverse once stopped), the wheel turned away from the target.
        Autopilot::Inputs slow = Autopilot::Decide({}, ahead, 3.0f, target, target, false, o, 0.0f);
        EXPECT_EQ(slow.throttle, 0.0f);
        EXPECT_EQ(slow.brake, 1.0f);
        EXPECT_EQ(slow.steer, side > 0 ? -1.0f : 1.0f);
        // Still going forwards at speed: slow down first, wheel towards the target.
        Autopilot::Inputs fast = Autopilot::Decide({}, ahead, 40.0f, target, target, false, o, 0.0f);
        EXPECT_GT(fast.brake, 0.0f);
        EXPECT_EQ(fast.steer, side > 0 ? 1.0f : -1.0f);
    }
}

}  // namespace
}  // namespace game
