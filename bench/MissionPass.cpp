// One pass of the mission schedule in a full room: find the mission, update the local score and every
// player's score text, rank 16 players and write the Stats message into the reused buffer.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Log.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/session/IRoomChannel.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"

namespace {

class QuietRoom : public game::IRoomChannel {
  public:
    int PlayerId() const override { return 0; }
    int RoomId() const override { return 0; }
    void SendToOthers(const Dorvek::Network::BufferWriter& w) override {
        benchmark::DoNotOptimize(w.Length());
    }
};

void SetUpRoom(int players) {
    game::PlayInfo::ResetForTests();
    game::GameMissionLogic::ResetForTests();
    for (int i = 1; i < players; ++i) {
        auto p = std::make_shared<game::Player>();
        p->stats.mission = game::MissionType::Drift;
        p->stats.score = static_cast<float>((i * 37) % 50) + 0.25f;
        game::PlayInfo::players.push_back(p);
    }
}

void BM_MissionPass16Players(benchmark::State& state) {
    engine::Log::SetConsoleOutput(false);
    SetUpRoom(16);
    game::PlaySession session;
    session.SetRoomChannel(std::make_unique<QuietRoom>());
    game::GameMissionLogic logic;
    // Second 1790 of the cycle is inside the Drift competition; the first pass enters it.
    logic.UpdateMission(1790, 0);
    float drift = 0.0f;
    for (auto _ : state) {
        drift += 0.5f;
        game::PlayInfo::player->stats.drift = drift;
        logic.UpdateMission(1790, 0);
        logic.SendStats();
        benchmark::DoNotOptimize(game::PlayInfo::players.front().get());
    }
    game::PlayInfo::ResetForTests();
    game::GameMissionLogic::ResetForTests();
}
BENCHMARK(BM_MissionPass16Players);

void BM_MissionAt(benchmark::State& state) {
    std::int64_t t = 1766448000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&game::GameMissionLogic::MissionAt(t++, 3, 16));
    }
}
BENCHMARK(BM_MissionAt);

}  // namespace

BENCHMARK_MAIN();
