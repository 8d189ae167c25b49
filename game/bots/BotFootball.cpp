#include "game/bots/BotFootball.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/gameplay/FlatGeometry.h"
#include "game/gameplay/PlaygroundRoutes.h"

namespace game::bots {

namespace {

// The direction taken between two points on one spot.
constexpr glm::vec3 kAcross(1.0f, 0.0f, 0.0f);
// Within this far behind the ball and this far off its line, the car closes on the line; it aims this
// far ahead of itself along it.
constexpr float kLineUpReach = 25.0f;
constexpr float kLineWidth = 4.0f;
constexpr float kLineLook = 8.0f;
// From the line the car steers at a point this far past the ball, not at the ball itself: the ball
// leaves the bumper along the car's heading, and a heading aimed at the ball from a little off the
// line is off by as much.
constexpr float kPastBall = 8.0f;
// The car carries the ball on its bumper to this far short of the goal, then lets it roll in.
constexpr float kRelease = 10.0f;
// A chaser waiting for a kick-off stands this far behind the ball's spot.
constexpr float kKickOffRunUp = 22.0f;
// At the other side's kick-off it waits this far off the line.
constexpr float kKickOffAside = 10.0f;
// A back waits this far off the line from its goal to the ball; farther at the goal with the keeper
// (side 1's), which the keeper guards already: there a back in the shot's way as well left the side
// that attacks the keeper scoring in too few matches.
constexpr float kBackAside = 9.0f;
constexpr float kKeptBackAside = 14.0f;
// A wing waits this far ahead of the ball, towards the goal it attacks: where a shot that comes off
// the keeper, a post or a back ends, to strike it again before its reset; nearer the ball it only
// gets in its own chaser's way.
constexpr float kWingAhead = 26.0f;
constexpr float kWingMargin = 9.0f;

}  // namespace

Pitch Pitch::FromRoutes() {
    const auto& routes = PlaygroundRoutes::Get();
    Pitch p;
    p.goalA = Flat(routes.goal);
    p.goalB = Flat(routes.ownGoal);
    p.centre = Flat(routes.ball);
    // One goal point is the goal's box beyond the end wall, the other the end line itself.
    p.halfLength =
        std::max(10.0f, std::min(glm::length(p.goalA - p.centre), glm::length(p.goalB - p.centre)));
    p.halfWidth = p.halfLength * 0.625f;
    return p;
}

glm::vec3 Pitch::Inside(const glm::vec3& p, float margin) const {
    const glm::vec3 along = FlatDirection(goalB, goalA, kAcross);
    const glm::vec3 across(-along.z, 0.0f, along.x);
    const glm::vec3 d = Flat(p) - centre;
    const float x = std::clamp(glm::dot(d, along), -halfLength + margin, halfLength - margin);
    const float z = std::clamp(glm::dot(d, across), -halfWidth + margin, halfWidth - margin);
    return centre + along * x + across * z;
}

std::vector<FootballRole> AssignRoles(const std::vector<FootballPlayer>& players, const glm::vec3& ball,
                                      const Pitch& pitch) {
    std::vector<FootballRole> roles(players.size(), FootballRole::Wing);
    for (int side = 0; side < 2; ++side) {
        const glm::vec3 lineUp =
            ball - FlatDirection(ball, pitch.AttackedGoal(side), kAcross) * kChaserLineUp;
        const glm::vec3 own = pitch.OwnGoal(side);
        int chaser = -1, back = -1;
        float best = std::numeric_limits<float>::max(), bestBack = best;
        for (std::size_t i = 0; i < players.size(); ++i) {
            if (players[i].side != side) continue;
            const float d = glm::length(Flat(players[i].position - lineUp));
            if (d < best) best = d, chaser = static_cast<int>(i);
        }
        for (std::size_t i = 0; i < players.size(); ++i) {
            if (players[i].side != side || static_cast<int>(i) == chaser) continue;
            const float d = glm::length(Flat(players[i].position - own));
            if (d < bestBack) bestBack = d, back = static_cast<int>(i);
        }
        if (chaser >= 0) roles[static_cast<std::size_t>(chaser)] = FootballRole::Chaser;
        if (back >= 0) roles[static_cast<std::size_t>(back)] = FootballRole::Back;
    }
    return roles;
}

std::vector<glm::vec3> ChaserPath(const glm::vec3& car, const glm::vec3& ball, int side, const Pitch& pitch) {
    return ChaserPath(car, ball, pitch.AttackedGoal(side), pitch);
}

std::vector<glm::vec3> ChaserPath(const glm::vec3& car, const glm::vec3& ball, const glm::vec3& target,
                                  const Pitch& pitch, float lineUp) {
    const glm::vec3 b = Flat(ball);
    const glm::vec3 d = FlatDirection(b, Flat(target), kAcross);
    const glm::vec3 across(-d.z, 0.0f, d.x);
    const glm::vec3 c = Flat(car);
    const float behind = glm::dot(c - b, d);
    const float aside = glm::dot(c - b, across);
    const float onSide = aside >= 0.0f ? 1.0f : -1.0f;
    std::vector<glm::vec3> path;
    // Already on the line between the line-up point and the ball, or touching the ball (its middle
    // then about 3.5 m behind the ball's): carry on through it. Sent back to the line-up point, or
    // round the ball, the car would turn away at the very moment it strikes, for every new plan
    // starts from where the car is.
    // Behind the ball and near its line, the car closes on the line itself, aiming a few metres
    // along it from where it is: a ball leaves a flat bumper along the car's heading, so the car must
    // meet it square, not turn onto it at the last moment.
    const glm::vec3 through = b + d * std::max(12.0f, glm::length(Flat(target) - b) - kRelease);
    if (behind > -kLineUpReach && behind < 0.0f && std::abs(aside) < kLineWidth) {
        path.push_back(pitch.Inside(b + d * std::min(behind + kLineLook, -1.0f), 0.0f));
        path.push_back(b + d * kPastBall);
        path.push_back(through);
        return path;
    }
    if (behind > -4.0f || std::abs(aside) > 8.0f) {
        // Not lined up. Ahead of the ball (between it and the goal it attacks) the car first swings
        // wide past it on its own side, so it never drives the ball back towards its own goal.
        if (behind > -4.0f) {
            const float wide = std::max(7.0f, std::abs(aside));
            path.push_back(pitch.Inside(b + across * onSide * wide + d * std::max(0.0f, behind)));
            path.push_back(pitch.Inside(b + across * onSide * wide - d * 6.0f));
        }
        path.push_back(pitch.Inside(b - d * (lineUp + 8.0f) + across * onSide * 3.0f, 3.0f));
    }
    path.push_back(pitch.Inside(b - d * lineUp, 3.0f));
    path.push_back(b + d * kPastBall);
    path.push_back(through);
    return path;
}

glm::vec3 SupportSpot(FootballRole role, int rank, const glm::vec3& ball, int side, const Pitch& pitch) {
    const glm::vec3 b = Flat(ball);
    const glm::vec3 own = pitch.OwnGoal(side);
    const glm::vec3 d = FlatDirection(own, pitch.AttackedGoal(side), kAcross);
    const glm::vec3 across(-d.z, 0.0f, d.x);
    if (role == FootballRole::Back) {
        // Goal side of the ball, off its line: in the way of a ball played past the chasers, not of
        // every strike (the ball goes back to its spot whatever happens, so a back that stops every
        // shot only stops the game).
        const float off = (rank % 2 == 0 ? 1.0f : -1.0f) * (side == 1 ? kKeptBackAside : kBackAside);
        return pitch.Inside(own + (b - own) * 0.35f + across * off, 6.0f);
    }
    const float wide = (rank % 2 == 0 ? 1.0f : -1.0f) * (12.0f + 5.0f * static_cast<float>(rank / 2));
    // Well off the walls: a car waiting against one has no room to turn when the play comes.
    return pitch.Inside(b + d * kWingAhead + across * wide, kWingMargin);
}

glm::vec3 KickOffSpot(int side, const Pitch& pitch, bool aside) {
    // Farther back than the line-up point: the car reaches the ball at striking speed.
    const glm::vec3 d = FlatDirection(pitch.centre, pitch.AttackedGoal(side), kAcross);
    const glm::vec3 across(-d.z, 0.0f, d.x);
    return pitch.centre - d * kKickOffRunUp + (aside ? across * kKickOffAside : glm::vec3(0.0f));
}

void KickOffPlace(int side, const Pitch& pitch, glm::vec3& position, glm::quat& rotation) {
    const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    if (glm::dot(Flat(forward), pitch.AttackedGoal(side) - pitch.OwnGoal(side)) >= 0.0f) return;
    const glm::vec3 turned = 2.0f * pitch.centre - Flat(position);
    position = glm::vec3(turned.x, position.y, turned.z);
    rotation = glm::angleAxis(glm::pi<float>(), glm::vec3(0.0f, 1.0f, 0.0f)) * rotation;
}

void BallWatch::Observe(double now, const glm::vec3& ball, const std::vector<glm::vec3>& cars,
                        const glm::vec3& spot) {
    const bool atSpot = glm::length(Flat(ball - spot)) < kAtSpot;
    if (lastAt_ >= 0.0 && now > lastAt_) {
        const glm::vec3 velocity = (ball - last_) / static_cast<float>(now - lastAt_);
        if (atSpot && !atSpot_ && glm::length(Flat(last_ - spot)) > kAtSpot) {
            // Put back: that reset has run, and so has any other due by now.
            velocity_ = glm::vec3(0.0f);
            ++kickOffs_;
            std::erase_if(resets_, [now](double at) { return at <= now + 0.1; });
        } else {
            bool near = false;
            for (const glm::vec3& car : cars) near = near || glm::length(car - ball) < kTouchReach;
            if (near && glm::length(velocity - velocity_) > kTouchKick && now - lastTouch_ > kSameTouch) {
                lastTouch_ = now;
                resets_.push_back(now + kResetAfter);
            }
            velocity_ = velocity;
        }
        for (double at : resets_)
            if (at <= now) lastRan_ = std::max(lastRan_, at);
        std::erase_if(resets_, [now](double at) { return at < now - 1.0; });
    }
    const bool resting = atSpot && glm::length(velocity_) < 0.5f;
    if (resting && !atSpot_) atSpotSince_ = now;
    atSpot_ = resting;
    last_ = ball;
    lastAt_ = now;
}

float BallWatch::SecondsToReset(double now) const {
    double first = now + 1e6;
    for (double at : resets_)
        if (at >= now - 0.1) first = std::min(first, at);
    return static_cast<float>(std::max(0.0, first - now));
}

double BallWatch::SettledAt(double now) const {
    double last = now;
    for (double at : resets_) last = std::max(last, at);
    return last;
}

}  // namespace game::bots
