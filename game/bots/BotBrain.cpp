#include "game/bots/BotBrain.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/RigidBody.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "game/gameplay/Autopilot.h"
#include "game/gameplay/AutopilotPlans.h"
#include "game/gameplay/FlatGeometry.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/PlaygroundRoutes.h"
#include "game/gameplay/SceneCollectible.h"
#include "game/gameplay/SpawnPoint.h"
#include "game/gameplay/SpawnPointGhost.h"
#include "game/online/RoomPayloads.h"
#include "game/session/Player.h"

namespace game::bots {

namespace {

// The heading of `rotation` alone: a car put back stands on its wheels.
glm::quat Upright(const glm::quat& rotation) {
    glm::vec3 f = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    f.y = 0.0f;
    const float yaw = glm::length(f) > 1e-4f ? std::atan2(f.x, f.z) : 0.0f;
    return glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f));
}

const char* TaskOf(MissionType mission) {
    switch (mission) {
        case MissionType::Basket:
            return "basket";
        case MissionType::Bowling:
            return "bowling";
        case MissionType::Drift:
            return "drift";
        case MissionType::Jump:
            return "jump";
        case MissionType::Speed:
            return "speed";
        default:
            return nullptr;
    }
}

// The speed a chaser is reckoned to close on the ball at least, and a struck ball's (m/s).
constexpr float kChaseMps = 10.0f;
constexpr float kShotMps = 13.0f;
// A chaser starts its kick-off run this long before the ball's last pending reset: from its spot
// behind the ball it reaches the ball after the reset.
constexpr double kKickOffLead = 2.0;
// A chaser that has to come round a ball on its spot lines up this far behind it, to reach it at
// striking speed.
constexpr float kKickOffLineUp = 16.0f;
// A kick-off the other side has not taken in this long is anybody's.
constexpr double kKickOffWait = 2.5;

// The longest drive to one place in a rest period.
constexpr double kWanderSeconds = 20.0;

bool IsRoad(MissionType mission) {
    return mission >= MissionType::Offroad;
}

}  // namespace

BotBrain::BotBrain(std::shared_ptr<Player> player, engine::CarController& car, BotSkill skill, int side,
                   std::uint32_t seed)
    : player_(std::move(player)),
      car_(engine::HandleOf(&car)),
      traits_(TraitsOf(skill)),
      side_(side),
      random_(seed) {
    Pilot().SetSpeedCap(traits_.topSpeedKmh);
}

BotBrain::~BotBrain() = default;

engine::CarController* BotBrain::Car() const {
    return car_.Get();
}

Autopilot& BotBrain::Pilot() {
    return AutopilotPlans::On(*car_.Get());
}

void BotBrain::MoveToStart(MissionType mission) {
    engine::CarController* car = Car();
    if (car == nullptr) return;
    glm::vec3 position;
    glm::quat rotation;
    // The place with the most room from the other cars, so a room of bots does not land in one heap.
    if (mission == MissionType::Soccer
            ? !FootballStart(position, rotation)
            : !Playground::FreeSpawnPlace(*car, mission, position, rotation, humans_))
        return;
    car->Transport(position + glm::vec3(0.0f, 0.3f, 0.0f), Upright(rotation));
    SpawnPointGhost::Start(car->GetNode());
    car->SetCanControl(true);
    stuck_ = fallen_ = 0.0f;
    progressSince_ = now_;
}

bool BotBrain::FootballStart(glm::vec3& position, glm::quat& rotation) const {
    // The start's places turned round for the side it faces the wrong way, the first with a car's room
    // all round (else the roomiest): a side that started behind the ball would strike first every time.
    constexpr float kClear = 5.0f;
    const SpawnPoint* point = SpawnPoint::Find(MissionType::Soccer);
    Playground* playground = Playground::instance();
    if (point == nullptr || playground == nullptr || !playground->carsParent) return false;
    std::vector<glm::vec3> others = humans_;
    for (const auto& child : playground->carsParent.Get()->Children()) {
        const auto* other = child->GetComponent<engine::CarController>();
        if (other == nullptr || other == Car() || !child->ActiveInHierarchy()) continue;
        const auto& going = other->PendingTransport();
        others.push_back(going ? going->position : child->GetTransform().Position());
    }
    const Pitch pitch = Pitch::FromRoutes();
    float bestRoom = -1.0f;
    for (SpawnPoint::Place place : point->Places()) {
        KickOffPlace(side_, pitch, place.position, place.rotation);
        float room = 1e9f;
        for (const glm::vec3& o : others) room = std::min(room, glm::length(Flat(place.position - o)));
        if (room > bestRoom) bestRoom = room, position = place.position, rotation = place.rotation;
        if (room >= kClear) break;
    }
    return bestRoom >= 0.0f;
}

void BotBrain::StopTask() {
    if (engine::CarController* car = Car())
        if (auto* task = car->GetNode().GetComponent<AutopilotTask>()) engine::Destroy(task);
}

void BotBrain::RunTask(const char* name) {
    auto* task = Car()->GetNode().GetComponent<AutopilotTask>();
    if (task != nullptr && !task->IsDestroyed() && !task->Done() && task->task == name) return;
    if (task != nullptr && task->IsDestroyed()) return;  // the old task goes at the end of this frame
    // The two sides take a basket launcher each.
    AutopilotPlans::Task(*Car(), name, side_);
}

void BotBrain::Step(double now, float dt, const BotSituation& situation) {
    engine::CarController* car = Car();
    if (car == nullptr) return;
    now_ = now;
    SeeHumans(situation.humans);
    if (!situation.playing) {
        progressSince_ = now;
        if (playing_) {
            playing_ = false;
            StopTask();
            Pilot().Stop();
        }
        return;
    }
    if (!playing_) {
        // Into the playground: straight to the running mission's start.
        playing_ = true;
        mission_ = situation.mission;
        roadDone_ = false;
        MoveToStart(mission_);
        nextThink_ = now + traits_.reactionSeconds;
    }
    if (situation.mission != mission_) {
        mission_ = situation.mission;
        StopTask();
        roadDone_ = false;
        parkedUntil_ = 0.0;
        Pilot().Stop();
        // A new competition: after the bot's reaction time it goes to that mission's start.
        if (mission_ > MissionType::Free) startAt_ = now + traits_.reactionSeconds;
        nextThink_ = now + traits_.reactionSeconds;
    }
    if (startAt_ >= 0.0 && now >= startAt_) {
        startAt_ = -1.0;
        if (SpawnPoint::Validate(mission_, car->GetTransform().Position())) MoveToStart(mission_);
        nextThink_ = now + 0.3;
    }
    if (mission_ == MissionType::Soccer && situation.pitch != nullptr) {
        carsNear_.clear();
        for (const auto& c : situation.cars) carsNear_.push_back(c.position);
        ballWatch_.Observe(now, situation.ball, carsNear_, situation.pitch->centre);
    }
    if (startAt_ < 0.0 && now >= nextThink_) {
        nextThink_ = now + std::max(0.15f, traits_.reactionSeconds);
        Think(now, situation);
    }
    WatchForStuck(now, dt, situation);
}

void BotBrain::Think(double now, const BotSituation& situation) {
    if (const char* task = TaskOf(mission_)) return RunTask(task);
    switch (mission_) {
        case MissionType::Soccer:
            return PlayFootball(situation);
        case MissionType::Collectible:
            return CollectCoin();
        case MissionType::Attack:
            return Ram(now, situation);
        case MissionType::Distance:
            if (!Pilot().Active())
                if (const auto* road = PlaygroundRoutes::Get().Road("Speedroad")) {
                    Autopilot::Options o = AutopilotPlans::RoadOptions(MissionType::Speedroad);
                    o.finalSpeedKmh = 60.0f;
                    Pilot().Follow(*road, o);
                }
            return;
        default:
            if (IsRoad(mission_)) return DriveRoad(mission_);
            return Wander(now);
    }
}

void BotBrain::PlayFootball(const BotSituation& situation) {
    if (situation.pitch == nullptr) return;
    // Let the Autopilot finish backing out before asking for a new line.
    if (stuck_ > 0.5f) return;
    const Pitch& pitch = *situation.pitch;
    const glm::vec3 at = Car()->GetTransform().Position();
    const glm::vec3 goal = pitch.AttackedGoal(side_);
    // Every touch puts the ball back on its spot 5 s later. A ball that cannot reach the goal before
    // then is left alone, for a touch now would undo the next kick-off; on its spot the ball is struck
    // only once the last pending reset has run, by the side whose kick-off it is (they take turns, as
    // in football, so two chasers never meet at the ball head on), or by anyone once it has lain
    // there a while.
    const bool kickOff = ballWatch_.AtSpot();
    const float speed = std::max(kChaseMps, Car()->Speed() / 3.6f);
    const float toBall = glm::length(Flat(situation.ball - at)) / speed;
    const double settled = ballWatch_.SettledAt(now_);
    const bool ours = ballWatch_.KickOffSide() == side_ ||
                      (settled <= now_ && now_ > ballWatch_.QuietSince() + kKickOffWait);
    const bool live = kickOff ? ours && now_ >= settled - kKickOffLead
                              : toBall + glm::length(Flat(goal - situation.ball)) / kShotMps <
                                    ballWatch_.SecondsToReset(now_);
    if (role_ == FootballRole::Chaser && live) {
        Autopilot::Options o;
        o.maxSpeedKmh = 75.0f;
        o.cornerSpeedKmh = 40.0f;
        o.finalSpeedKmh = 60.0f;
        o.arriveRadius = 3.0f;
        // A bot's shots miss their mark by as much as its skill allows, drawn afresh for each play.
        if (ballWatch_.Resets() != aimedAt_) {
            aimedAt_ = ballWatch_.Resets();
            std::uniform_real_distribution<float> off(-traits_.aimMetres, traits_.aimMetres);
            aimOff_ = off(random_);
        }
        // Past the keeper where its round will not be when the ball gets there.
        const glm::vec3 aimed = AutopilotPlans::ShotTarget(situation.ball, goal, toBall);
        const glm::vec3 shot = FlatDirection(situation.ball, aimed);
        const glm::vec3 target = aimed + glm::vec3(-shot.z, 0.0f, shot.x) * aimOff_;
        // Lined up behind the ball: flat out, for a ball struck slowly dies long before the goal.
        const glm::vec3 d = FlatDirection(situation.ball, target);
        const glm::vec3 rel = Flat(at - situation.ball);
        if (glm::dot(rel, d) < -4.0f && std::abs(glm::dot(rel, glm::vec3(-d.z, 0.0f, d.x))) < 2.5f &&
            glm::dot(Car()->GetTransform().Forward(), d) > 0.95f) {
            o.maxSpeedKmh = 100.0f;
            o.fullThrottle = o.boost = true;
        }
        Pilot().Follow(
            ChaserPath(at, situation.ball, target, pitch, kickOff ? kKickOffLineUp : kChaserLineUp), o);
        return;
    }
    // Waiting for the ball: supporters where they play the ball's next place, the chaser behind the
    // spot ready to run at it, or beside it, out of the struck ball's way, at the other side's kick-off.
    const glm::vec3 ball = live ? situation.ball : pitch.centre;
    const glm::vec3 spot = role_ == FootballRole::Chaser ? KickOffSpot(side_, pitch, !ours)
                                                         : SupportSpot(role_, rank_, ball, side_, pitch);
    const auto& w = Pilot().Waypoints();
    const bool moved = w.empty() || glm::length(Flat(w.back() - spot)) > 6.0f;
    if (moved || (!Pilot().Active() && glm::length(Flat(at - spot)) > 8.0f)) {
        Autopilot::Options o;
        o.maxSpeedKmh = 50.0f;
        o.arriveRadius = 4.0f;
        // Facing the play: the last point lies a little towards the ball.
        Pilot().Follow({spot, spot + FlatDirection(spot, ball) * 2.0f}, o);
    }
}

void BotBrain::CollectCoin() {
    if (Pilot().Active()) return;
    Playground* playground = Playground::instance();
    if (playground == nullptr) return;
    const glm::vec3 at = Car()->GetTransform().Position();
    glm::vec3 best(0.0f);
    float bestDistance = 1e9f;
    for (auto* coin : playground->GetNode().GetComponentsInChildren<SceneCollectible>()) {
        const glm::vec3 p = coin->GetTransform().Position();
        if (coin->collected || p.y > 3.0f) continue;
        const float d = glm::length(Flat(p - at));
        if (d < bestDistance) best = p, bestDistance = d;
    }
    if (bestDistance > 1e8f) return Wander(now_);
    Autopilot::Options o;
    o.maxSpeedKmh = 60.0f;
    o.finalSpeedKmh = 25.0f;
    o.arriveRadius = 1.5f;
    Pilot().Follow({Flat(best) + glm::vec3(0, 0.5f, 0), Flat(best) + FlatDirection(at, best) * 8.0f}, o);
}

void BotBrain::Ram(double now, const BotSituation& situation) {
    if (stuck_ > 0.5f || now < runUpUntil_) return;
    const glm::vec3 at = Car()->GetTransform().Position();
    const glm::vec3 heading = Car()->GetTransform().Forward();
    // The car easiest to hit: near, and ahead rather than behind (a chase from behind never closes).
    const BotSituation::Car* victim = nullptr;
    float bestCost = 1e9f, bestDistance = 1e9f;
    for (const auto& other : situation.cars) {
        const float d = glm::length(Flat(other.position - at));
        if (d < 0.5f) continue;  // ourselves
        const float ahead = glm::dot(FlatDirection(at, other.position), Flat(heading));
        const float cost = d * (2.0f - ahead);
        if (cost < bestCost) victim = &other, bestCost = cost, bestDistance = d;
    }
    if (victim == nullptr) return Wander(now_);
    // Aim where it will be when we get there.
    const float closing = std::max(Car()->Speed() / 3.6f, 8.0f);
    const glm::vec3 target = victim->position + victim->velocity * std::min(bestDistance / closing, 1.5f);
    Autopilot::Options o;
    pushingSince_ = bestDistance < 6.0f ? (pushingSince_ < 0.0 ? now : pushingSince_) : -1.0;
    if (pushingSince_ >= 0.0 && now - pushingSince_ > 1.0) {
        // Pushing at walking pace scores nothing: back off for a new run-up.
        pushingSince_ = -1.0;
        runUpUntil_ = now + 2.5;
        o.maxSpeedKmh = 40.0f;
        o.arriveRadius = 3.0f;
        Pilot().Follow({at + FlatDirection(target, at) * 20.0f}, o);
        return;
    }
    o.maxSpeedKmh = 80.0f;
    o.fullThrottle = true;
    o.finalSpeedKmh = 50.0f;
    o.arriveRadius = 2.0f;
    Pilot().Follow({target, target + FlatDirection(at, target) * 10.0f}, o);
}

void BotBrain::DriveRoad(MissionType mission) {
    if (roadDone_ || Pilot().Active()) return;
    const std::string name(MissionTypeName(mission));
    const auto* road = PlaygroundRoutes::Get().Road(name);
    if (road == nullptr || road->empty()) return Wander(now_);
    if (player_->stats.checkpoints >= static_cast<int>(road->size()) - 1) {
        // The road is done: park at its end.
        roadDone_ = true;
        Pilot().Stop();
        return;
    }
    AutopilotPlans::Road(*Car(), name);
}

void BotBrain::Wander(double now) {
    // A place it cannot reach in this time (behind a wall, up a ramp) is given up: park where it is.
    const bool givenUp = Pilot().Active() && now > wanderUntil_;
    if ((Pilot().Active() && !givenUp) || now < parkedUntil_) return;
    if ((Pilot().Arrived() || givenUp) && parkedUntil_ == 0.0 && now > 0.0) {
        // Arrived: park a while before the next drive.
        std::uniform_real_distribution<double> rest(4.0, 10.0);
        parkedUntil_ = now + rest(random_);
        Pilot().Stop();
        return;
    }
    parkedUntil_ = 0.0;
    // Somewhere on the ground within reach: a mission's start or a coin's spot.
    const glm::vec3 at = Car()->GetTransform().Position();
    std::vector<glm::vec3> places;
    for (auto* spawn : SpawnPoint::all()) places.push_back(spawn->GetTransform().Position());
    for (const auto& coin : PlaygroundRoutes::Get().coins)
        if (coin.y < 3.0f) places.push_back(coin);
    std::vector<glm::vec3> near;
    for (const auto& p : places) {
        const float d = glm::length(Flat(p - at));
        if (d > 15.0f && d < 120.0f) near.push_back(p);
    }
    const auto& from = near.empty() ? places : near;
    if (from.empty()) return;
    const glm::vec3 target = from[random_() % from.size()];
    Autopilot::Options o;
    o.maxSpeedKmh = 50.0f;
    o.arriveRadius = 5.0f;
    Pilot().Follow({Flat(target) + glm::vec3(0.0f, target.y, 0.0f)}, o);
    wanderUntil_ = now + kWanderSeconds;
}

void BotBrain::WatchForStuck(double now, float dt, const BotSituation& situation) {
    engine::CarController* car = Car();
    const auto& t = car->GetTransform();
    const bool flipped = (t.Rotation() * glm::vec3(0.0f, 1.0f, 0.0f)).y < 0.3f;
    bool trying = Pilot().Active();
    // A football player shuffling round its spot, which follows the ball, is not stuck: put back to
    // its last safe place (or the spawn, on one side of the ball) it would only leave its side short.
    if (trying && mission_ == MissionType::Soccer && role_ != FootballRole::Chaser) {
        const auto& w = Pilot().Waypoints();
        const std::size_t i = std::min(Pilot().WaypointIndex(), w.size() - 1);
        trying = !w.empty() && glm::length(Flat(w[i] - t.Position())) > kSpotReach;
    }
    stuck_ = ((trying && car->Speed() < kStuckKmh) || flipped) ? stuck_ + dt : 0.0f;
    // Wedged against a wall or in a knot of cars, the back-outs and retries keep the speed up while
    // the car goes nowhere: that counts as stuck too.
    if (!trying || glm::length(t.Position() - progressAt_) > kProgressMetres) {
        progressAt_ = t.Position();
        progressSince_ = now;
    }
    fallen_ = t.Position().y < kFloorY ? fallen_ + dt : 0.0f;
    // On the pitch a car against a wall or in a scrum of cars gets time for two of the Autopilot's
    // back-outs: put back, it is out of the play for longer than that.
    const double window = mission_ == MissionType::Soccer ? kFootballProgressSeconds : kRespawnAfter;
    if (stuck_ > kRespawnAfter || now - progressSince_ > window || fallen_ > 1.0f)
        Respawn(now, situation.mission);
}

void BotBrain::Respawn(double now, MissionType mission) {
    engine::CarController* car = Car();
    ++respawns_;
    stuck_ = fallen_ = 0.0f;
    progressSince_ = now;
    // Back to the last safe place, unless the car got stuck right there again.
    const auto& point = car->LastResetPoint();
    const bool again =
        now - lastRespawn_ < 10.0 && point && glm::length(point->position - lastRespawnAt_) < 8.0f;
    lastRespawn_ = now;
    if (point && !again) {
        lastRespawnAt_ = point->position;
        car->Transport(point->position + glm::vec3(0.0f, 0.5f, 0.0f), Upright(point->rotation));
        SpawnPointGhost::Start(car->GetNode());
    } else {
        MoveToStart(mission);
        lastRespawnAt_ = car->GetTransform().Position();
    }
    nextThink_ = now;
}

RoomPayloads::Motion BotBrain::Motion() const {
    RoomPayloads::Motion m;
    engine::CarController* car = Car();
    if (car == nullptr) return m;
    m.inputs = RoomPayloads::InputFlags(car->Throttle(), car->Brake(), car->HandBrake(), car->Boost(),
                                        car->Steer(), car->MovingDirection());
    m.clutch = RoomPayloads::ClutchByte(car->Clutch());
    const auto& t = car->GetTransform();
    m.position = t.Position();
    m.rotation = t.Rotation();
    if (engine::RigidBody* body = car->Body()) m.velocity = body->Velocity();
    return m;
}

}  // namespace game::bots
