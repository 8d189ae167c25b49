#pragma once
// What one bot does with its car in the room's playground: it plays the running mission the way a
// player would (football by its role, launches into baskets, runs at the pins, collects coins, rams
// the nearest car, drifts, jumps, races the straight and the distance, drives the checkpoint roads)
// and in rest periods drives from place to place and parks. The Autopilot does the driving; the brain
// picks where to, every reaction time of its skill, under the skill's speed cap. A new competition
// brings the car to that mission's start, as a player's reset does.
//
// Stuck recovery: a car that wants to move and does not (or lies on its roof) first backs out (the
// Autopilot's own back-out); after kRespawnAfter seconds it is put back at its last safe place, or at
// the mission's start when it got stuck there again. A car below the map comes back the same way when
// no teleporter caught it.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/Handle.h"
#include "game/bots/BotFootball.h"
#include "game/bots/BotSkill.h"
#include "game/online/RoomPayloadCheck.h"
#include "game/records/MissionType.h"

namespace engine {
class CarController;
}

namespace game {
class Autopilot;
class Player;
}  // namespace game

namespace game::bots {

// What the room's world tells every brain each frame.
struct BotSituation {
    MissionType mission = MissionType::Free;
    bool playing = false;  // a human of the room drives: bots are in the playground
    struct Car {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};  // m/s
    };
    std::vector<Car> cars;          // every bot's car (ramming targets)
    std::vector<glm::vec3> humans;  // where the room's humans drive: bots start away from them
    glm::vec3 ball{0.0f};
    const Pitch* pitch = nullptr;
};

class BotBrain {
  public:
    static constexpr float kRespawnAfter = 2.0f;  // seconds stuck before the car is put back
    static constexpr float kStuckKmh = 4.0f;
    static constexpr float kProgressMetres = 2.0f;  // a car that wants to move gets this far in kRespawnAfter
    static constexpr float kFootballProgressSeconds = 4.5f;  // the same on the pitch
    static constexpr float kSpotReach = 8.0f;  // a football supporter this near its spot is there
    static constexpr float kFloorY = -25.0f;   // below this the car has fallen off the map

    BotBrain(std::shared_ptr<Player> player, engine::CarController& car, BotSkill skill, int side,
             std::uint32_t seed);
    ~BotBrain();
    BotBrain(const BotBrain&) = delete;
    BotBrain& operator=(const BotBrain&) = delete;

    // `now` in seconds of game time.
    void Step(double now, float dt, const BotSituation& situation);
    void SetFootballRole(FootballRole role, int rank) { role_ = role, rank_ = rank; }

    // Puts the car at the start of `mission`, where it has the most room from the other cars.
    // To a place at `mission`'s start, away from the humans last seen (BotSituation::humans).
    void MoveToStart(MissionType mission);
    void SeeHumans(const std::vector<glm::vec3>& humans) { humans_ = humans; }

    engine::CarController* Car() const;
    const std::shared_ptr<Player>& GetPlayer() const { return player_; }
    int Side() const { return side_; }
    FootballRole Role() const { return role_; }
    RoomPayloads::Motion Motion() const;
    // How long the car has wanted to move and not moved (or not got anywhere), and how often it was
    // put back.
    float StuckSeconds() const { return std::max(stuck_, static_cast<float>(now_ - progressSince_)); }
    int Respawns() const { return respawns_; }

  private:
    std::vector<glm::vec3> humans_;
    Autopilot& Pilot();
    void Think(double now, const BotSituation& situation);
    void StopTask();
    void RunTask(const char* name);
    void PlayFootball(const BotSituation& situation);
    void CollectCoin();
    void Ram(double now, const BotSituation& situation);
    void DriveRoad(MissionType mission);
    void Wander(double now);
    void WatchForStuck(double now, float dt, const BotSituation& situation);
    void Respawn(double now, MissionType mission);
    bool FootballStart(glm::vec3& position, glm::quat& rotation) const;

    std::shared_ptr<Player> player_;
    engine::Handle<engine::CarController> car_;
    BotSkillTraits traits_;
    int side_;
    std::mt19937 random_;
    FootballRole role_ = FootballRole::Wing;
    int rank_ = 0;
    BallWatch ballWatch_;
    int aimedAt_ = -1;                 // the play (the ball's resets so far) aimOff_ was drawn for
    float aimOff_ = 0.0f;              // metres across the goal the shots of this play miss their mark by
    std::vector<glm::vec3> carsNear_;  // where every car is, for the ball watch (kept to reuse)
    MissionType mission_ = MissionType::WaitForPlayers;
    bool playing_ = false;
    double now_ = 0.0;
    double startAt_ = -1.0;  // when the car goes to the new mission's start (its reaction later)
    double nextThink_ = 0.0;
    double parkedUntil_ = 0.0;
    double runUpUntil_ = 0.0;
    double wanderUntil_ = 0.0;
    double pushingSince_ = -1.0;
    bool roadDone_ = false;
    float stuck_ = 0.0f;
    glm::vec3 progressAt_{0.0f};  // where the car was when it last got anywhere
    double progressSince_ = 0.0;
    float fallen_ = 0.0f;
    int respawns_ = 0;
    double lastRespawn_ = -100.0;
    glm::vec3 lastRespawnAt_{0.0f};
};

}  // namespace game::bots
