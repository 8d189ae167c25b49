// The football plan on the real pitch's geometry: roles per side, and chaser lines that never push
// the ball towards the chaser's own goal before it is lined up behind the ball.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "game/bots/BotFootball.h"

namespace game::bots {
namespace {

float DistanceToSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    const glm::vec2 q(p.x, p.z), u(a.x, a.z), v(b.x, b.z);
    const glm::vec2 d = v - u;
    const float t =
        glm::dot(d, d) > 1e-6f ? glm::clamp(glm::dot(q - u, d) / glm::dot(d, d), 0.0f, 1.0f) : 0.0f;
    return glm::length(q - (u + d * t));
}

TEST(BotFootball, OneChaserASideTheNearestToTheBallsBackSpot) {
    const Pitch pitch = Pitch::FromRoutes();
    const glm::vec3 ball = pitch.centre;
    const glm::vec3 toA = glm::normalize(pitch.goalA - pitch.goalB);
    // Side 0 attacks A: its spot is on B's side of the ball. Players 0 and 2 are side 0, 1 and 3 side 1.
    const std::vector<FootballPlayer> players{
        {ball - toA * 12.0f, 0}, {ball - toA * 12.0f, 1}, {ball + toA * 12.0f, 0}, {ball + toA * 12.0f, 1}};
    const auto roles = AssignRoles(players, ball, pitch);
    EXPECT_EQ(roles[0], FootballRole::Chaser);
    EXPECT_EQ(roles[3], FootballRole::Chaser);
    EXPECT_EQ(roles[1], FootballRole::Back);
    EXPECT_EQ(roles[2], FootballRole::Back);
}

TEST(BotFootball, TheChaserComesRoundTheBallAndShootsAtTheGoalItAttacks) {
    const Pitch pitch = Pitch::FromRoutes();
    for (int side = 0; side < 2; ++side) {
        const glm::vec3 own = pitch.OwnGoal(side), attacked = pitch.AttackedGoal(side);
        const glm::vec3 forward = glm::normalize(attacked - own);
        const glm::vec3 across(-forward.z, 0.0f, forward.x);
        // The ball in front of its own goal and anywhere else; the car ahead of it, beside it, behind it.
        for (const glm::vec3 ball : {own + forward * 14.0f, pitch.centre, attacked - forward * 14.0f}) {
            for (const glm::vec3 car : {ball + forward * 15.0f, ball + forward * 3.0f + across * 2.0f,
                                        ball + across * 12.0f, ball - forward * 20.0f}) {
                SCOPED_TRACE(testing::Message() << "side " << side << " ball " << ball.x << "," << ball.z
                                                << " car " << car.x << "," << car.z);
                const auto path = ChaserPath(car, ball, side, pitch);
                ASSERT_GE(path.size(), 3u);
                // Up to the line-up point the drive keeps clear of the ball.
                glm::vec3 from = car;
                for (std::size_t i = 0; i + 2 < path.size(); ++i) {
                    EXPECT_GT(DistanceToSegment(ball, from, path[i]), 2.5f) << "leg " << i;
                    from = path[i];
                }
                // Then it drives through the ball towards the attacked goal, never towards its own.
                const glm::vec3 shot = path.back() - path[path.size() - 3];
                EXPECT_GT(glm::dot(glm::normalize(glm::vec3(shot.x, 0, shot.z)), forward), 0.5f);
                // Every point before the ball lies on the pitch (the shot may carry on into the goal).
                for (std::size_t i = 0; i + 2 < path.size(); ++i)
                    EXPECT_LT(glm::length(path[i] - pitch.Inside(path[i], 0.0f)), 0.01f) << "point " << i;
            }
        }
    }
}

TEST(BotFootball, AChaserAtTheBallCarriesOnThroughIt) {
    // Every new plan starts from where the car is: one that sends a car touching the ball (its middle
    // about 3.5 m behind the ball's) back to the line-up point or round the ball turns it away at the
    // very moment it strikes.
    const Pitch pitch = Pitch::FromRoutes();
    for (int side = 0; side < 2; ++side) {
        const glm::vec3 own = pitch.OwnGoal(side), attacked = pitch.AttackedGoal(side);
        const glm::vec3 forward = glm::normalize(attacked - own);
        const glm::vec3 across(-forward.z, 0.0f, forward.x);
        for (const glm::vec3 ball : {own + forward * 14.0f, pitch.centre}) {
            for (const glm::vec3 car : {ball - forward * 3.5f, ball - forward * 3.5f + across * 1.5f,
                                        ball - forward * 6.0f - across * 1.0f}) {
                SCOPED_TRACE(testing::Message() << "side " << side << " ball " << ball.x << "," << ball.z
                                                << " car " << car.x << "," << car.z);
                const auto path = ChaserPath(car, ball, side, pitch);
                ASSERT_FALSE(path.empty());
                // No leg turns back: each point lies further towards the attacked goal than the last.
                glm::vec3 from = car;
                for (const glm::vec3& p : path) {
                    EXPECT_GT(glm::dot(p - from, forward), 0.0f);
                    from = p;
                }
                EXPECT_LT(DistanceToSegment(ball, path.front(), path.back()), 0.5f);
            }
        }
    }
}

TEST(BotFootball, BothSidesStartAsFarFromTheBallFacingTheGoalTheyAttack) {
    const Pitch pitch = Pitch::FromRoutes();
    const glm::vec3 toA = glm::normalize(pitch.goalA - pitch.goalB);
    // A start place behind the ball for side 0, facing goal A.
    const glm::vec3 start = pitch.centre - toA * 22.0f + glm::vec3(0, 0.4f, 3.0f);
    const glm::quat facingA = glm::quatLookAt(-toA, glm::vec3(0, 1, 0));
    for (int side = 0; side < 2; ++side) {
        glm::vec3 p = start;
        glm::quat r = facingA;
        KickOffPlace(side, pitch, p, r);
        const glm::vec3 forward = r * glm::vec3(0, 0, 1);
        EXPECT_NEAR(glm::length(glm::vec3(p.x, 0, p.z) - pitch.centre),
                    glm::length(glm::vec3(start.x, 0, start.z) - pitch.centre), 0.01f);
        EXPECT_FLOAT_EQ(p.y, start.y);
        EXPECT_GT(glm::dot(forward, glm::normalize(pitch.AttackedGoal(side) - pitch.OwnGoal(side))), 0.99f)
            << side;
        // Behind the ball, facing it.
        EXPECT_GT(glm::dot(glm::normalize(pitch.centre - glm::vec3(p.x, 0, p.z)), forward), 0.98f) << side;
    }
}

TEST(BotFootball, TheBallWatchKnowsWhenTheBallGoesBackAndWhoseKickOffItIs) {
    // A ball on its spot, struck by a car, touched again 3 s later, put back 5 s after the first touch
    // (the second touch's reset still to come), then put back again by it.
    const glm::vec3 spot(10.0f, 0.0f, 20.0f);
    BallWatch watch;
    const double dt = 1.0 / 60.0;
    double now = 0.0;
    glm::vec3 ball = spot, velocity(0.0f);
    std::vector<glm::vec3> cars{spot + glm::vec3(-20.0f, 0, 0)};
    auto run = [&](double until) {
        for (; now < until; now += dt) {
            ball += velocity * static_cast<float>(dt);
            watch.Observe(now, ball, cars, spot);
        }
    };
    run(1.0);
    EXPECT_TRUE(watch.AtSpot());
    EXPECT_DOUBLE_EQ(watch.SettledAt(now), now);
    const int first = watch.KickOffSide();
    // The strike: a car at the ball, the ball away at 12 m/s.
    cars[0] = ball - glm::vec3(3.5f, 0, 0);
    velocity = glm::vec3(12.0f, 0, 0);
    run(1.5);
    EXPECT_FALSE(watch.AtSpot());
    EXPECT_NEAR(watch.SecondsToReset(now), 4.5f, 0.1f);
    // The car drives beside the ball (no touch), then strikes it again at 4 s.
    cars[0] = ball + glm::vec3(0, 0, 30.0f);
    run(4.0);
    cars[0] = ball - glm::vec3(3.0f, 0, 0);
    velocity = glm::vec3(0, 0, 8.0f);
    run(4.2);
    cars[0] = ball + glm::vec3(0, 0, 30.0f);
    EXPECT_NEAR(watch.SecondsToReset(now), 6.0 - 4.2, 0.1);
    EXPECT_NEAR(watch.SettledAt(now), 9.0, 0.1);
    // Put back at 6 s: the kick-off changes sides, but the ball is not settled until 9 s.
    run(6.0);
    ball = spot, velocity = glm::vec3(0.0f);
    run(6.5);
    EXPECT_TRUE(watch.AtSpot());
    EXPECT_NE(watch.KickOffSide(), first);
    EXPECT_NEAR(watch.SettledAt(now), 9.0, 0.1);
    // The second reset puts the ball where it already lies: no new kick-off, and it is settled.
    run(9.5);
    EXPECT_NE(watch.KickOffSide(), first);
    EXPECT_DOUBLE_EQ(watch.SettledAt(now), now);
    EXPECT_NEAR(watch.QuietSince(), 9.0, 0.1);
}

}  // namespace
}  // namespace game::bots
