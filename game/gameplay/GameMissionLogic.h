#pragma once
// The playground's competition clock. Every device computes the running mission from the server clock
// and the realtime room number, so all players of a room play the same mission at the same moment:
// nothing about the schedule is negotiated. Twice a second the component re-evaluates the mission,
// announces changes, keeps the local score, broadcasts it (the Stats message) and ranks the players.

#include <array>
#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/scene/Component.h"
#include "framework/network/BufferWriter.h"
#include "game/gameplay/GameMission.h"

namespace game {

class GameMissionLogic : public engine::Component {
  public:
    static constexpr int MinPlayers = 0;
    static constexpr int MissionCount = 32;
    static constexpr int BufferCapacity = 245;
    // RadioMessageType of the Stats message.
    static constexpr std::uint8_t StatsMessageType = 3;

    std::int32_t totalMissionTime = 0;
    std::int32_t localMissionTime = 0;
    Dorvek::Network::BufferWriter buffer{BufferCapacity};

    // The schedule in cycle order, start and end times filled in; built once.
    static const std::array<GameMission, MissionCount>& Missions();
    // Length of one cycle in seconds (1950).
    static std::int32_t CycleSeconds();

    // The mission in force (null before the first pass) and the seconds left in it.
    static const GameMission* Current();
    static std::int32_t RemainedTime();
    // Raised with the next mission while Current() still holds the one that ended.
    static engine::Event<const GameMission&>& OnNextMission();

    // The mission in force at `serverSeconds` in room `roomId` with `playerCount` players; `cycleSecond`
    // receives the second of the cycle. Pure: the tool and the tests use it directly.
    static const GameMission& MissionAt(std::int64_t serverSeconds, int roomId, std::size_t playerCount,
                                        std::int32_t* cycleSecond = nullptr);

    // One pass of the schedule at the given clock and room (see the class comment).
    void UpdateMission(std::int64_t serverSeconds, int roomId);
    // Sends the Stats message: the type byte, then the local player's mission byte and score.
    void SendStats();
    // UpdateMission at the server clock in the play session's room (outside a room without one).
    void UpdateMissionNow();
    // UpdateMissionNow, SendStats, then RemainedTime.
    void Pass();
    // Raises the running mission's start once more, for a player who enters the playground: the
    // handlers see Current() null, as at the first pass, so the mission's marker, the minimap and the
    // indicator come back in every session. Nothing before the first pass (which announces it).
    static void AnnounceCurrent();

    void OnCreate() override;
    void OnStart() override;

    // The developer's clock jump: moves this device's mission clock forward to one second into the next
    // run of `type` (false for a type the schedule has no run of). Other devices are not moved.
    static bool JumpTo(MissionType type);
    // Puts `mission` in force without a pass (tests of what a mission pays); it must outlive its use.
    static void SetCurrentForTests(const GameMission* mission);
    // Forgets Current() and every OnNextMission handler.
    static void ResetForTests();

  private:
    engine::Task<> Loop();
};

}  // namespace game
