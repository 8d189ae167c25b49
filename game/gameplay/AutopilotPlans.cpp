#include "game/gameplay/AutopilotPlans.h"

#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "game/gameplay/CarOwner.h"
#include "game/gameplay/FlatGeometry.h"
#include "game/gameplay/MissionCheckpoint.h"
#include "game/gameplay/MovingObstacles.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/PlaygroundRoutes.h"
#include "game/gameplay/SoccerBall.h"
#include "game/session/PlayInfo.h"

namespace game {

DORVEK_COMPONENT(AutopilotTask);

namespace {
// The ball task: the line-up point this far behind the ball (metres); the mean speed of a run-up from a
// standstill and of a struck ball (m/s); how far off the goal's middle a corner shot aims (metres; the
// goal is about 13 m wide, its keeper 3.4 m); and how far short of the target the car stops pushing.
constexpr float kLineUpMetres = 9.0f;
constexpr float kRunUpMps = 12.0f;
constexpr float kShotMps = 16.0f;
constexpr float kCornerAim = 4.8f;
constexpr float kReleaseMetres = 16.0f;
// On the line to the ball the car aims this far ahead of itself, until its middle is this near the
// ball's (the bumper about to touch).
constexpr float kLineLookMetres = 7.0f;
constexpr float kTouchMetres = 4.0f;
// Nearer a goal's middle than this the car is in its mouth and backs out before the next run-up.
constexpr float kClearOfGoalMetres = 16.0f;
const GoalKeeper* KeeperNear(const glm::vec3& goal) {
    Playground* p = Playground::instance();
    if (p == nullptr) return nullptr;
    for (const GoalKeeper* k : p->GetNode().GetComponentsInChildren<GoalKeeper>(false))
        if (glm::length(Flat(k->GetTransform().Position() - goal)) < 15.0f) return k;
    return nullptr;
}
SoccerBall* FindBall() {
    Playground* p = Playground::instance();
    return p ? p->GetNode().GetComponentInChildren<SoccerBall>() : nullptr;
}
// The statistics of whoever drives `car`: the local player, or a player driven here besides it.
PlayerStats& StatsOf(const engine::Node& car) {
    Player* owner = CarOwner::OwnerOf(car);
    return owner != nullptr ? owner->stats : PlayInfo::player->stats;
}
}  // namespace

Autopilot::Options AutopilotPlans::RoadOptions(MissionType road) {
    Autopilot::Options o;
    o.maxSpeedKmh = 110.0f;
    o.cornerSpeedKmh = 42.0f;
    switch (road) {
        case MissionType::Bigloop:
            // Under power all the way round, but no faster than the loop's tight entry lets the
            // springs carry the car: at 140 km/h the body strikes the entry and stops dead.
            o.fullThrottle = true;
            o.boost = true;
            o.maxSpeedKmh = 70.0f;
            break;
        case MissionType::Offroad:
        case MissionType::OffroadCylinder:
            o.maxSpeedKmh = 85.0f;
            o.cornerSpeedKmh = 38.0f;
            break;
        default:
            break;
    }
    return o;
}

// Reuses the car's Autopilot if it has one, so a speed cap set earlier still applies to the new
// drive.
Autopilot& AutopilotPlans::On(engine::CarController& car) {
    auto* pilot = car.GetNode().GetComponent<Autopilot>();
    return pilot ? *pilot : *car.GetNode().AddComponent<Autopilot>();
}

bool AutopilotPlans::Road(engine::CarController& car, const std::string& name) {
    const auto* road = PlaygroundRoutes::Get().Road(name);
    if (road == nullptr || road->empty()) {
        engine::Log::Error("[Autopilot] no road named \"" + name + "\"");
        return false;
    }
    // The type is found by address: the entry whose points are the very vector that Road returned.
    // Without such an entry it stays Free.
    MissionType type = MissionType::Free;
    for (const auto& [t, points] : PlaygroundRoutes::Get().roads)
        if (&points == road) type = t;
    // Join the road at the nearest checkpoint that still counts: from the player's count up to the
    // road's allowance ahead of it (a clear metre nearer wins, so ties go to the earlier one).
    const glm::vec3 at = car.GetTransform().Position();
    const PlayerStats& stats = StatsOf(car.GetNode());
    // Checkpoints counted in another mission say nothing about this road, so the search then
    // starts at its first point.
    const int count = stats.mission == type ? stats.checkpoints : 0;
    const std::size_t first = std::min(static_cast<std::size_t>(std::max(count, 0)), road->size() - 1);
    // Both ends are clamped to the last point. With 5 checkpoints counted, an allowance of 2 and
    // 20 points, indices 5 to 7 are searched; with all 20 counted, only 19 is left.
    const std::size_t last = std::min(first + MissionCheckpoint::Allowance(type), road->size() - 1);
    std::size_t nearest = first;
    for (std::size_t i = first + 1; i <= last; ++i)
        if (glm::length(Flat((*road)[i] - at)) < glm::length(Flat((*road)[nearest] - at)) - 1.0f) nearest = i;
    // A car already past that checkpoint in the road's direction heads for the next one: driving to
    // the one behind it would mean a stop and a turn round there.
    if (nearest < last &&
        glm::dot(Flat((*road)[nearest + 1] - (*road)[nearest]), Flat(at - (*road)[nearest])) > 0.0f)
        ++nearest;
    std::vector<glm::vec3> path(road->begin() + static_cast<std::ptrdiff_t>(nearest), road->end());
    On(car).Follow(std::move(path), RoadOptions(type));
    return true;
}

// Arrives within 3 m instead of the default 6 and, as the final speed stays 0, holds the car
// there.
void AutopilotPlans::DriveTo(engine::CarController& car, const glm::vec3& target) {
    Autopilot::Options o;
    o.arriveRadius = 3.0f;
    On(car).DriveTo(target, o);
}

bool AutopilotPlans::Task(engine::CarController& car, const std::string& name, int station) {
    static const char* known[] = {"ball", "basket", "bowling", "coin", "drift", "jump", "speed"};
    bool ok = false;
    // Begin runs Speed for any name it does not recognise, so unknown names have to be refused
    // here.
    for (const char* k : known) ok = ok || name == k;
    if (!ok) {
        engine::Log::Error("[Autopilot] unknown task \"" + name + "\"");
        return false;
    }
    auto* task = car.GetNode().GetComponent<AutopilotTask>();
    if (task == nullptr) task = car.GetNode().AddComponent<AutopilotTask>();
    // Set before Begin, because the Basket routine reads it to choose its hoop.
    task->station = station;
    task->Begin(name);
    return true;
}

engine::CarController* AutopilotTask::Car() const {
    return GetNode().GetComponent<engine::CarController>();
}

// Needs a CarController on the node; Begin checks for one before it starts a routine.
Autopilot& AutopilotTask::Pilot() const {
    return AutopilotPlans::On(*Car());
}

void AutopilotTask::Begin(const std::string& name) {
    // Two routines would overwrite each other's waypoints on the one Autopilot, so the running one
    // ends first.
    if (routine_ != 0) StopRoutine(routine_);
    task = name;
    done_ = false;
    if (Car() == nullptr) return;
    engine::Task<> t = name == "ball"      ? Ball()
                       : name == "basket"  ? Basket()
                       : name == "bowling" ? Bowling()
                       : name == "coin"    ? Coin()
                       : name == "drift"   ? Drift()
                       : name == "jump"    ? Jump()
                                           : Speed();
    routine_ = StartRoutine(std::move(t));
}

void AutopilotTask::OnDestroy() {
    routine_ = 0;
}

// Ends when the Autopilot goes inactive, by arriving or being stopped, or when the game time runs
// out. A timeout leaves the Autopilot driving, so the caller must stop it or give it a new route.
// Follow activates it at once, so waiting straight afterwards does not fall through.
engine::Task<> AutopilotTask::Until(Autopilot& pilot, double seconds) {
    const double end = engine::Time::GameTime() + seconds;
    while (pilot.Active() && engine::Time::GameTime() < end) co_await engine::NextFrame();
}

engine::Task<> AutopilotTask::Ball() {
    const auto& routes = PlaygroundRoutes::Get();
    const int before = StatsOf(GetNode()).soccer;
    for (int attempt = 0; attempt < 12 && StatsOf(GetNode()).soccer == before; ++attempt) {
        SoccerBall* ball = FindBall();
        if (ball == nullptr) break;
        engine::Handle<SoccerBall> handle = engine::HandleOf(ball);
        // Wait for the ball to lie still (at its spot after a reset).
        const double wait = engine::Time::GameTime() + 8.0;
        while (handle && engine::Time::GameTime() < wait) {
            auto* body = handle->rigid.Get();
            if (body == nullptr || glm::length(body->Velocity()) < 0.5f) break;
            co_await engine::NextFrame();
        }
        if (!handle) break;
        // A shot that ends at a goal leaves the car in its mouth, against the keeper or the net: it
        // comes out onto the pitch first, or the run-up round behind the ball pins it to the goal.
        for (const glm::vec3& g : {routes.goal, routes.ownGoal}) {
            const glm::vec3 out =
                Flat(g) + FlatDirection(g, handle->GetTransform().Position()) * kClearOfGoalMetres;
            if (glm::length(Flat(GetTransform().Position() - g)) >= kClearOfGoalMetres) continue;
            Autopilot::Options slow;
            slow.maxSpeedKmh = 25.0f;
            slow.arriveRadius = 4.0f;
            Pilot().Follow({out}, slow);
            co_await Until(Pilot(), 8.0);
        }
        const glm::vec3 b = handle->GetTransform().Position();
        const glm::vec3 car = GetTransform().Position();
        // Either goal scores for whoever touched the ball last: shoot at the one the car already stands
        // behind the ball for, so the run-up is short (after a shot the car is at the far end).
        const glm::vec3 goal = glm::dot(car - b, FlatDirection(b, routes.goal)) <=
                                       glm::dot(car - b, FlatDirection(b, routes.ownGoal))
                                   ? routes.goal
                                   : routes.ownGoal;
        // The run-up, round behind the ball if need be, at about the pace of a start from standing.
        std::vector<glm::vec3> runUp = ShotPath(car, b, goal);
        runUp.back() = b;
        float runUpMetres = 0.0f;
        for (std::size_t i = 0; i < runUp.size(); ++i)
            runUpMetres += glm::length(Flat(runUp[i] - (i == 0 ? car : runUp[i - 1])));
        const glm::vec3 target = AutopilotPlans::ShotTarget(b, goal, runUpMetres / kRunUpMps);
        Autopilot::Options o;
        o.maxSpeedKmh = 60.0f;
        o.cornerSpeedKmh = 25.0f;
        o.finalSpeedKmh = 60.0f;
        o.arriveRadius = 3.0f;
        std::vector<glm::vec3> path = ShotPath(car, b, target);
        const glm::vec3 through = path.back();
        path.pop_back();
        if (!path.empty()) {
            Pilot().Follow(path, o);
            co_await Until(Pilot(), 25.0);
        }
        // On the line through the ball to the target: a ball leaves a flat bumper along the car's
        // heading, so the car closes on the line itself (aiming a few metres along it from where it is)
        // rather than on the ball, and reaches it square and in the middle of its bumper.
        const glm::vec3 d = FlatDirection(b, target);
        Autopilot::Options line = o;
        line.arriveRadius = 1.0f;
        const double lineEnd = engine::Time::GameTime() + 10.0;
        while (handle && engine::Time::GameTime() < lineEnd) {
            const glm::vec3 at = Flat(GetTransform().Position());
            const float along = glm::dot(at - Flat(b), d);
            if (along > -kTouchMetres || glm::length(Flat(handle->GetTransform().Position() - b)) > 0.5f)
                break;
            const float across = glm::dot(at - Flat(b), glm::vec3(-d.z, 0.0f, d.x));
            // Far off the line (turning round behind the ball), head for the line-up point first.
            const glm::vec3 aimAt = std::abs(across) > 6.0f && along < -kLineUpMetres
                                        ? Flat(b) - d * kLineUpMetres
                                        : Flat(b) + d * std::min(along + kLineLookMetres, 0.0f);
            Pilot().Follow({aimAt, through}, line);
            co_await engine::NextFrame();
        }
        Pilot().Follow({through}, o);
        co_await Until(Pilot(), 10.0);
        // The ball rolls on into the goal; the car brakes short of the keeper and the goal's walls.
        Pilot().Stop();
        // Give the ball time to roll in, or to be put back.
        const double roll = engine::Time::GameTime() + 6.0;
        while (StatsOf(GetNode()).soccer == before && engine::Time::GameTime() < roll)
            co_await engine::NextFrame();
    }
    Pilot().Stop();
    done_ = true;
}

std::vector<glm::vec3> AutopilotTask::ShotPath(const glm::vec3& car, const glm::vec3& b,
                                               const glm::vec3& target) {
    const glm::vec3 d = FlatDirection(b, target);
    const glm::vec3 side(-d.z, 0.0f, d.x);
    // Come round behind the ball, on the side the car is on, then line up and shoot through it.
    const float onSide = glm::dot(car - b, side) >= 0.0f ? 1.0f : -1.0f;
    std::vector<glm::vec3> path;
    const float behind = glm::dot(car - b, d), across = glm::dot(car - b, side);
    if (behind > -8.0f || std::abs(across) > 10.0f) {
        // Not lined up: down the side past the ball, then a wide turn behind it onto the line, so
        // the run-up is straight and long enough to hit hard.
        const glm::vec3 s = side * onSide;
        path.push_back(b - d * 4.0f + s * 16.0f);
        path.push_back(b - d * 22.0f + s * 14.0f);
        path.push_back(b - d * 31.0f + s * 7.0f);
        path.push_back(b - d * 28.0f);
        path.push_back(b - d * 16.0f);
    }
    // A struck ball slows fast and drifts off its line: the car carries it on its bumper (about 3.5 m
    // ahead of the car's middle) to within a short roll of the goal.
    path.push_back(b + d * std::max(14.0f, glm::length(Flat(target - b)) - kReleaseMetres));
    return path;
}

glm::vec3 AutopilotPlans::ShotTarget(const glm::vec3& ball, const glm::vec3& goal, float secondsToBall) {
    // Past a keeper, aim at the part of the goal it will not be in front of when the ball gets there:
    // its round is known, and a struck ball travels at about the speed it leaves the bumper.
    const GoalKeeper* keeper = KeeperNear(goal);
    if (keeper == nullptr) return goal;
    const glm::vec3 goalSide = glm::normalize(glm::cross(glm::vec3(0, 1, 0), FlatDirection(ball, goal)));
    const glm::vec3 now = keeper->GetTransform().Position();
    const float toKeeper = glm::length(Flat(now - ball)),
                toGoal = std::max(1.0f, glm::length(Flat(goal - ball)));
    const double arrival = engine::Time::GameTime() + secondsToBall + toKeeper / kShotMps;
    const float keeperAt = glm::dot(Flat(keeper->PositionAt(arrival) - goal), goalSide);
    static const float aims[] = {0.0f, kCornerAim, -kCornerAim};
    float best = 0.0f, bestClear = -1.0f;
    for (float a : aims) {
        const float clear = std::abs(a * toKeeper / toGoal - keeperAt);
        if (clear > bestClear + 0.5f) best = a, bestClear = clear;
    }
    return goal + goalSide * best;
}

engine::Task<> AutopilotTask::Basket() {
    const auto& routes = PlaygroundRoutes::Get();
    const int before = StatsOf(GetNode()).basket;
    if (!routes.baskets.empty()) {
        const auto& station =
            routes.baskets[static_cast<std::size_t>(std::max(this->station, 0)) % routes.baskets.size()];
        const glm::vec3 to = FlatDirection(station.launch, station.hoop);
        Autopilot::Options o;
        o.maxSpeedKmh = 35.0f;
        o.cornerSpeedKmh = 15.0f;
        o.arriveRadius = 2.0f;
        // The points lie on one line towards the hoop, so the car is already straight when it
        // reaches the plate. The final speed of 0 makes the Autopilot hold it there during the
        // wait below.
        Pilot().Follow({station.launch - to * 34.0f, station.launch - to * 18.0f, station.launch - to * 1.5f},
                       o);
        co_await Until(Pilot(), 40.0);
        // Wait on the plate for the piston.
        const double end = engine::Time::GameTime() + 12.0;
        while (StatsOf(GetNode()).basket == before && engine::Time::GameTime() < end)
            co_await engine::NextFrame();
    }
    Pilot().Stop();
    done_ = true;
}

engine::Task<> AutopilotTask::Bowling() {
    const auto& routes = PlaygroundRoutes::Get();
    Autopilot::Options o;
    o.maxSpeedKmh = 75.0f;
    o.fullThrottle = true;
    // Matches the maximum speed, so the car keeps its pace up to the last point; the brakes come
    // with Stop.
    o.finalSpeedKmh = 75.0f;
    Pilot().Follow({routes.bowlingStart + glm::vec3(0, 0, 20), routes.bowlingHead + glm::vec3(0, 0, 12)}, o);
    co_await Until(Pilot(), 30.0);
    Pilot().Stop();
    // The task is reported done only three seconds after braking starts.
    const double end = engine::Time::GameTime() + 3.0;
    while (engine::Time::GameTime() < end) co_await engine::NextFrame();
    done_ = true;
}

engine::Task<> AutopilotTask::Coin() {
    const auto& routes = PlaygroundRoutes::Get();
    const glm::vec3 car = GetTransform().Position();
    glm::vec3 best = car;
    float bestDistance = 1e9f;
    for (const auto& c : routes.coins) {
        const float d = glm::length(Flat(c - car));
        // Only coins below 3 m are considered, since the route runs along the ground.
        if (c.y < 3.0f && d < bestDistance) best = c, bestDistance = d;
    }
    Autopilot::Options o;
    o.maxSpeedKmh = 60.0f;
    o.finalSpeedKmh = 25.0f;
    o.arriveRadius = 1.5f;
    // The second point lies 10 m past the coin in the same direction, so the car drives through
    // the coin instead of ending its route on it.
    Pilot().Follow({Flat(best) + glm::vec3(0, 0.5f, 0), Flat(best) + FlatDirection(car, best) * 10.0f}, o);
    co_await Until(Pilot(), 40.0);
    Pilot().Stop();
    done_ = true;
}

engine::Task<> AutopilotTask::Drift() {
    const auto& routes = PlaygroundRoutes::Get();
    std::vector<glm::vec3> circle;
    for (int lap = 0; lap < 2; ++lap)
        for (int i = 0; i < 12; ++i) {
            // Twelve points per lap are 30 degrees apart, and the negated sine puts point 3 on the
            // negative z side of the centre.
            const float a = 6.2831853f * static_cast<float>(i) / 12.0f;
            circle.push_back(routes.driftCentre +
                             glm::vec3(std::cos(a), 0.0f, -std::sin(a)) * (routes.driftRadius * 0.6f));
        }
    Autopilot::Options o;
    o.maxSpeedKmh = 70.0f;
    o.cornerSpeedKmh = 65.0f;
    o.finalSpeedKmh = 30.0f;
    o.arriveRadius = 8.0f;
    // Decide pulls the hand brake above 35 km/h when the steering passes 0.6, which is a target
    // about 19 degrees off the nose (0.6 * 32).
    o.handBrakeInTurns = true;
    Pilot().Follow(circle, o);
    co_await Until(Pilot(), 45.0);
    Pilot().Stop();
    done_ = true;
}

engine::Task<> AutopilotTask::Jump() {
    const auto& routes = PlaygroundRoutes::Get();
    Autopilot::Options o;
    o.maxSpeedKmh = 110.0f;
    o.fullThrottle = true;
    // Full throttle ignores bends but not the end of the route: the car still slows towards 20
    // km/h for jumpEnd.
    o.finalSpeedKmh = 20.0f;
    Pilot().Follow({routes.jumpStart + glm::vec3(0, 0, 10), routes.jumpEnd}, o);
    co_await Until(Pilot(), 40.0);
    Pilot().Stop();
    done_ = true;
}

engine::Task<> AutopilotTask::Speed() {
    const auto& routes = PlaygroundRoutes::Get();
    Autopilot::Options o;
    o.maxSpeedKmh = 400.0f;
    o.fullThrottle = true;
    o.boost = true;
    // Limits the speed near the end: with 104 m left, Decide allows sqrt(8.33^2 + 14 * 100) * 3.6,
    // about 138 km/h.
    o.finalSpeedKmh = 30.0f;
    Pilot().Follow(
        {routes.speedStart + FlatDirection(routes.speedStart, routes.speedEnd) * 20.0f, routes.speedEnd}, o);
    co_await Until(Pilot(), 40.0);
    Pilot().Stop();
    done_ = true;
}

}  // namespace game
