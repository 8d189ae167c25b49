// The remote car's smoother: which samples it takes, how it uses the measured path delay, and where
// a physics step leaves the body.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/online/RemoteCarSmoother.h"

namespace game {
namespace {

const glm::quat kNoTurn(1.0f, 0.0f, 0.0f, 0.0f);

// A sample of a car going along +X: when it arrives, where the car was and how fast it went.
struct Arrival {
    double at;
    float x;
    float speed;
};

TEST(RemoteCarSmootherTest, TakesNewerSamplesAndRefusesOvertakenOnes) {
    const double dt = RemoteCarSmoother::kSendInterval;
    const float step = static_cast<float>(dt);
    struct Case {
        const char* name;
        std::vector<Arrival> arriving;
        std::vector<bool> taken;
    };
    const std::vector<Case> cases = {
        {"in order",
         {{0.08, 0, 20}, {0.08 + dt, 20 * step, 20}, {0.08 + 2 * dt, 40 * step, 20}},
         {true, true, true}},
        {"one overtaken by the next",
         {{0.08, 0, 20}, {0.08 + 2 * dt, 40 * step, 20}, {0.09 + 2 * dt, 20 * step, 20}},
         {true, true, false}},
        // Hard braking through half a second of lost samples: the next one lies far short of where
        // the last one's speed would have taken the car, yet it is newer and must be taken, and so
        // must every one after it.
        {"braking through a gap",
         {{0.08, 0, 20},
          {0.58, 7.0f, 10},
          {0.58 + dt, 7.0f + 10 * step, 9},
          {0.58 + 2 * dt, 7.0f + 19 * step, 8}},
         {true, true, true, true}},
        // A U-turn during a long silence: behind, but long after, so newer.
        {"turned round during a silence", {{0.08, 0, 20}, {3.08, -15.0f, -12}}, {true, true}},
    };
    for (const Case& c : cases) {
        RemoteCarSmoother s;
        s.Reset(glm::vec3(0.0f), kNoTurn, 0.0);
        for (std::size_t i = 0; i < c.arriving.size(); ++i) {
            const Arrival& a = c.arriving[i];
            EXPECT_EQ(s.Received({a.x, 0, 0}, kNoTurn, {a.speed, 0, 0}, a.at), c.taken[i])
                << c.name << ", sample " << i;
        }
    }
}

TEST(RemoteCarSmootherTest, FollowsThePingSmoothedAndIgnoresALostReply) {
    RemoteCarSmoother s;
    s.SetPathDelay(0.080);
    EXPECT_DOUBLE_EQ(s.PathDelay(), 0.080);
    // Called every physics step with the same measurement: it counts once.
    for (int i = 0; i < 50; ++i) s.SetPathDelay(0.120);
    EXPECT_NEAR(s.PathDelay(), 0.090, 1e-9);
    // A ping answered only after a resend says nothing about the path: the delay stays.
    s.SetPathDelay(1.085);
    s.SetPathDelay(0.0);
    EXPECT_NEAR(s.PathDelay(), 0.090, 1e-9);
    // The extrapolation uses it: 0.5 s old at 10 m/s plus the delay.
    s.Reset(glm::vec3(0.0f), kNoTurn, 0.0);
    s.Received({0, 0, 0}, kNoTurn, {10, 0, 0}, 1.0);
    EXPECT_NEAR(s.TargetPosition(1.5).x, 10.0f * (0.5f + 0.09f), 1e-3f);
}

TEST(RemoteCarSmootherTest, AStepLeavesTheBodyWhereThePhysicsTakesItOntoTheTarget) {
    // A copy already on its owner's track: after the pull and the physics moving it on by its
    // velocity for the step, it is where its owner is, not a step ahead.
    RemoteCarSmoother s;
    s.Reset(glm::vec3(0.0f), kNoTurn, 0.0);
    s.Received({0, 0, 0}, kNoTurn, {20, 0, 0}, 1.0);
    s.Received({20 * static_cast<float>(RemoteCarSmoother::kSendInterval), 0, 0}, kNoTurn, {20, 0, 0},
               1.0 + RemoteCarSmoother::kSendInterval);
    const float dt = 0.02f;
    double now = 1.0 + RemoteCarSmoother::kSendInterval;
    RemoteCarSmoother::Body body{s.TargetPosition(now), kNoTurn, {20, 0, 0}};
    for (int i = 0; i < 10; ++i) {
        now += dt;
        ASSERT_TRUE(s.Step(dt, now, body));
        body.position += body.velocity * dt;  // the physics step
        EXPECT_NEAR(body.position.x, s.TargetPosition(now).x, 0.01f) << "step " << i;
    }
    // Far off (a teleport, a long silence): put straight there instead of slid through the world.
    body.position.x -= 20.0f;
    ASSERT_TRUE(s.Step(dt, now, body));
    EXPECT_NEAR(body.position.x, s.TargetPosition(now - dt).x, 1e-3f);
    // Over 2 s without a sample: the body is left alone.
    const RemoteCarSmoother::Body before = body;
    EXPECT_FALSE(s.Step(dt, now + 2.5, body));
    EXPECT_EQ(body.position, before.position);
}

}  // namespace
}  // namespace game
