/*
 * Turns the server clock and room number into the running mission and drives what depends on it. A
 * routine repeats Pass, which finds the mission, announces a change, refreshes scores and ranking,
 * sends the local score and works out the time left. The current mission, time left and clock
 * shift belong to the engine space, as do the event's handlers, so static calls act on the space
 * that is current. Handlers run while the ended mission and its scores are still in place.
 */
#include "game/gameplay/GameMissionLogic.h"

#include "engine/core/Log.h"
#include "engine/core/Space.h"
#include "engine/scene/ComponentRegistry.h"
#include "game/account/TimeManager.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"

namespace game {

DORVEK_COMPONENT(GameMissionLogic);

namespace {

std::array<GameMission, GameMissionLogic::MissionCount> BuildSchedule() {
    using M = MissionType;
    std::array<GameMission, GameMissionLogic::MissionCount> missions = {
        GameMission{M::Free, 40, 0, 0, 0}, GameMission{M::Speedroad, 60, 5, 1, 1},
        GameMission{M::Free, 40, 0, 0, 0}, GameMission{M::Jump, 60, 5, 1, 0},
        GameMission{M::Free, 40, 0, 0, 0}, GameMission{M::Offroad, 90, 5, 1, 1},
        GameMission{M::Free, 40, 0, 0, 0}, GameMission{M::Distance, 40, 5, 1, 0},
        GameMission{M::Free, 40, 0, 0, 0}, GameMission{M::Skyroad, 120, 5, 1, 1},
        GameMission{M::Free, 40, 0, 0, 0}, GameMission{M::Attack, 120, 5, 1, 0},
        GameMission{M::Free, 40, 0, 0, 0}, GameMission{M::Speed, 30, 5, 1, 0},
        GameMission{M::Free, 40, 0, 0, 0}, GameMission{M::Bigloop, 60, 5, 1, 1},
        GameMission{M::Free, 40, 0, 0, 0}, GameMission{M::Soccer, 120, 5, 1, 1},
        GameMission{M::Free, 40, 0, 0, 0}, GameMission{M::SkyroadRevese, 120, 5, 1, 1},
        GameMission{M::Free, 40, 0, 0, 0}, GameMission{M::Collectible, 120, 5, 1, 0},
        GameMission{M::Free, 40, 0, 0, 0}, GameMission{M::SpeedroadReverse, 90, 5, 1, 1},
        GameMission{M::Free, 40, 0, 0, 0}, GameMission{M::Basket, 90, 5, 1, 3},
        GameMission{M::Free, 40, 0, 0, 0}, GameMission{M::OffroadCylinder, 60, 5, 1, 1},
        GameMission{M::Free, 40, 0, 0, 0}, GameMission{M::Drift, 40, 5, 1, 0},
        GameMission{M::Free, 40, 0, 0, 0}, GameMission{M::Bowling, 90, 5, 1, 1},
    };
    std::int32_t total = 0;
    // Lays the missions end to end, each starting where the one before ends: Free fills seconds 0
    // to 39, Speedroad 40 to 99, the next Free 100 to 139.
    for (auto& m : missions) {
        m.StartTime = total;
        m.EndTime = m.StartTime + m.Duration;
        total += m.Duration;
    }
    return missions;
}

struct State {
    const GameMission* current = nullptr;
    std::int32_t remainedTime = 0;
    std::int64_t clockShift = 0;  // the developer's mission jumps
};

// The mission clock is its playground's: each engine space (each room of the bot host) runs its own.
State& Shared() {
    return engine::Space::Current().Local<State>();
}

}  // namespace

const std::array<GameMission, GameMissionLogic::MissionCount>& GameMissionLogic::Missions() {
    // A change of mission is noticed by comparing addresses, so there must be one array that stays
    // in place for the life of the program.
    static const auto missions = BuildSchedule();
    return missions;
}

std::int32_t GameMissionLogic::CycleSeconds() {
    return Missions().back().EndTime;
}

const GameMission* GameMissionLogic::Current() {
    return Shared().current;
}
std::int32_t GameMissionLogic::RemainedTime() {
    return Shared().remainedTime;
}

engine::Event<const GameMission&>& GameMissionLogic::OnNextMission() {
    return engine::Space::Current().Local<engine::Event<const GameMission&>>();
}

const GameMission& GameMissionLogic::MissionAt(std::int64_t serverSeconds, int roomId,
                                               std::size_t playerCount, std::int32_t* cycleSecond) {
    if (playerCount < static_cast<std::size_t>(MinPlayers)) return GameMission::WaitForPlayers;
    std::int64_t t = serverSeconds;
    // The room id travels as a 16-bit value; each room runs its schedule 5 s ahead of the previous one.
    const auto room = static_cast<std::int16_t>(roomId);
    // Room 3 runs 15 seconds ahead: at server second 1940 it stands at 1955, which wraps to second
    // 5 of the 1950-second cycle, in the first Free. Zero and negative room numbers leave the
    // clock as it is.
    if (room >= 1) t += static_cast<std::int64_t>(room) * 5;
    const auto local = static_cast<std::int32_t>(t % CycleSeconds());
    if (cycleSecond != nullptr) *cycleSecond = local;
    const auto& missions = Missions();
    for (const auto& m : missions) {
        if (m.StartTime <= local && local < m.EndTime) return m;
    }
    // Reached only for a negative clock, since the entries cover the cycle without gaps.
    return missions.front();
}

void GameMissionLogic::UpdateMission(std::int64_t serverSeconds, int roomId) {
    const GameMission& m = MissionAt(serverSeconds, roomId, PlayInfo::players.size(), &localMissionTime);
    if (PlayInfo::player) PlayInfo::player->stats.mission = m.Type;

    State& state = Shared();
    // Addresses are compared, not types, because Free occurs many times in the cycle and each run
    // counts as a mission of its own.
    if (&m != state.current) {
        // Must come before the reset and the assignment below: handlers such as the league's read
        // the ended mission from Current() and rank its final scores. The local player's
        // stats.mission already names the new type by now.
        OnNextMission().Invoke(m, "[GameMissionLogic]");
        // Only the start of a competition clears the statistics, so the results of the last one
        // stay through the Free period that follows.
        if (m.IsCompetitable()) {
            for (const auto& p : PlayInfo::players) {
                if (p) p->stats.Reset();
            }
        }
        state.current = &m;
    }

    if (state.current->IsCompetitable()) {
        // The local score is computed first, because the texts and the sorting after it should
        // show this pass's value.
        if (PlayInfo::player) PlayInfo::player->stats.UpdateScoreValue();
        for (const auto& p : PlayInfo::players) {
            if (p) p->stats.UpdateScoreText(state.current->Type);
        }
        PlayInfo::SortPlayersByScore();
    }
}

void GameMissionLogic::SendStats() {
    if (!PlayInfo::player) return;
    buffer.Reset().AppendByte(StatsMessageType);
    PlayInfo::player->stats.WriteToBuffer(buffer);
    if (PlaySession* session = PlaySession::Active()) {
        session->SendToOthers(buffer);
    } else {
        engine::Log::Error("[GameMissionLogic] no play session: the scores are not sent");
    }
}

void GameMissionLogic::UpdateMissionNow() {
    const PlaySession* session = PlaySession::Active();
    // Without a session the room is -1, which MissionAt treats as no shift.
    UpdateMission(TimeManager::ServerSeconds() + Shared().clockShift,
                  session != nullptr ? session->RoomId() : -1);
}

bool GameMissionLogic::JumpTo(MissionType type) {
    const PlaySession* session = PlaySession::Active();
    const int room = session != nullptr ? session->RoomId() : -1;
    const std::int64_t now = TimeManager::ServerSeconds() + Shared().clockShift;
    std::int32_t second = 0;
    MissionAt(now, room, PlayInfo::players.size(), &second);
    for (const auto& m : Missions()) {
        // The first entry of the type is taken, so a jump to Free leads to the start of the cycle.
        if (m.Type != type) continue;
        // One second into the mission, so it is running at the next pass.
        std::int64_t delta = (m.StartTime + 1 - second) % CycleSeconds();
        // Keeps the jump forward. From second 130 to Speedroad, which starts at 40, the difference
        // is 41 - 130 = -89; adding 1950 gives 1861, and 130 + 1861 wraps to second 41.
        if (delta < 0) delta += CycleSeconds();
        Shared().clockShift += delta;
        return true;
    }
    return false;
}

void GameMissionLogic::Pass() {
    UpdateMissionNow();
    SendStats();
    if (const GameMission* current = Shared().current) {
        // Start plus duration is the mission's end: at second 70 Speedroad has 60 + 40 - 70 = 30
        // seconds left. UpdateMissionNow has to run first, as it sets localMissionTime.
        Shared().remainedTime = current->Duration + current->StartTime - localMissionTime;
    }
}

void GameMissionLogic::AnnounceCurrent() {
    State& state = Shared();
    const GameMission* running = state.current;
    if (running == nullptr) return;
    // With Current() null, the league handler returns early and posts no points for a mission
    // still running. The pointer is put back after the call, so the next pass sees no change and
    // resets no statistics.
    state.current = nullptr;
    OnNextMission().Invoke(*running, "[GameMissionLogic]");
    state.current = running;
}

void GameMissionLogic::OnCreate() {
    totalMissionTime = CycleSeconds();
    try {
        // Sets the mission at creation instead of half a second later, when the loop makes its
        // first pass. A failure is logged and the loop tries again.
        UpdateMissionNow();
    } catch (const std::exception& e) {
        engine::Log::Exception("[GameMissionLogic] First mission update failed", e);
    }
}

void GameMissionLogic::OnStart() {
    StartRoutine(Loop());
}

engine::Task<> GameMissionLogic::Loop() {
    co_await engine::WaitSeconds(0.5);
    for (;;) {
        // The try sits inside the loop so that a pass that throws is logged and the next one still
        // runs; outside, one exception would end the routine and stop the clock.
        try {
            Pass();
        } catch (const std::exception& e) {
            engine::Log::Exception("[GameMissionLogic] Mission pass failed", e);
        }
        co_await engine::WaitSeconds(0.5);
    }
}

void GameMissionLogic::SetCurrentForTests(const GameMission* mission) {
    Shared().current = mission;
}

void GameMissionLogic::ResetForTests() {
    // A fresh State also drops the clock shift left by JumpTo.
    Shared() = State{};
    OnNextMission().Clear();
}

}  // namespace game
