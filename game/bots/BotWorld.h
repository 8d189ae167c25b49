#pragma once
// One room's headless playground in the bot host: the game's own playground scene (map, colliders,
// mission objects, the mission clock GameMissionLogic) with one assembled car per seated bot, each
// driven by its BotBrain. No window, no audio device. The room has an engine space of its own (its
// nodes, Bullet world, routines, clocks, and the room's play state: players, mission clock,
// playground), so one host runs any number of rooms side by side; every call of this class works in
// that space, whatever space the caller is in. The room has no local player: its players are its bots.
//
// The mission clock follows the realtime server's time (SetServerTime) and the room's number, as on
// every player's device. A developer who jumps the clock (the console's mission jump) moves only their
// own device; the world follows a human who reports another mission than ours for kFollowAfter
// seconds, so bots play what that human plays. Bots are in the playground while a human of the room
// drives (motion heard in the last kParkAfter seconds), else their cars wait parked.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Space.h"
#include "engine/scene/Handle.h"
#include "game/bots/BotBrain.h"
#include "game/bots/BotFootball.h"
#include "game/bots/BotHumanCars.h"
#include "game/bots/BotIdentity.h"
#include "game/records/MissionType.h"

namespace engine {
class Node;
class RigidBody;
}  // namespace engine

namespace game {
class PlaySession;
}

namespace game::bots {

class BotWorld {
  public:
    static constexpr double kParkAfter = 3.0;
    static constexpr double kFollowAfter = 2.5;

    explicit BotWorld(int room);
    ~BotWorld();
    BotWorld(const BotWorld&) = delete;
    BotWorld& operator=(const BotWorld&) = delete;

    int Room() const { return room_; }
    // The room's engine space: enter it to look into the room's playground from outside (tests).
    engine::Space& RoomSpace() const { return space_; }
    // The bot on `seat` gets a car and a brain (valid until RemoveBot); nullptr when no car could be built.
    BotBrain* AddBot(const BotIdentity& identity, BotSkill skill, int seat, std::uint32_t seed);
    void RemoveBot(BotBrain* brain);

    // Server Unix seconds (0: not known yet, ignored).
    void SetServerTime(std::int64_t serverSeconds);
    // `now` on the host's clock.
    // A human's car motion (their seat's InPlaying): the body bots meet in this world.
    void SeeHumanCar(int seat, const glm::vec3& position, const glm::quat& rotation,
                     const glm::vec3& velocity, double now);
    void SeeHumanMission(int seat, MissionType mission, double now);
    void ForgetHuman(int seat);
    // While no human drives, nobody is in the playground (tests drive without one).
    void SetAlwaysPlaying(bool always) { alwaysPlaying_ = always; }

    // One frame of `dt` seconds: mission clock, roles, brains, then the engine's frame.
    void Step(double now, float dt);

    bool Playing() const { return playing_; }
    MissionType Mission() const;
    const std::vector<std::unique_ptr<BotBrain>>& Brains() const { return brains_; }
    const Pitch& GetPitch() const { return pitch_; }
    const BotHumanCars* HumanCars() const { return humanCars_.get(); }
    glm::vec3 BallPosition() const;
    engine::RigidBody* Ball() const;

  private:
    struct HumanReport {
        MissionType mission = MissionType::WaitForPlayers;
        double since = 0.0;
    };
    void FollowHumans(double now);
    void AssignFootballRoles();
    MissionType MissionHere() const;

    // First, so it ends last: everything below lives in it.
    mutable engine::Space space_;
    int room_;
    std::unique_ptr<PlaySession> session_;
    std::shared_ptr<engine::Node> scene_;
    engine::Handle<engine::Node> ball_;
    Pitch pitch_;
    std::vector<std::unique_ptr<BotBrain>> brains_;
    std::unique_ptr<BotHumanCars> humanCars_;
    std::map<int, HumanReport> humans_;
    double lastHumanDrive_ = -100.0;
    bool playing_ = false;
    bool alwaysPlaying_ = false;
    BotSituation situation_;
};

}  // namespace game::bots
