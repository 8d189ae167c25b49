// The bot host's cost against the real dorvek-realtime: the time for a room to fill to N once one
// human sits in it (the room's playground is built on the way), and the CPU the host spends per bot
// while N-1 bots drive their cars in that playground (physics, missions, autopilots) and send their
// motion and scores (thread CPU time of the host's updates over 10 s of 60 Hz steps; the human and
// the server run apart). The bots drive a checkpoint road throughout: the human reports it as its
// mission, which they follow. Targets: a room with one human full within 2 s; 15 bots at most one core
// (100 %).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <thread>

#include "game/bots/BotHost.h"
#include "game/online/RoomPayloads.h"
#include "game/records/PlayerStats.h"
#include "tests/support/RealtimeDaemon.h"
#include "tests/support/RoomHuman.h"

namespace {

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_BotHostFillAndDrive(benchmark::State& state) {
    const int fill = static_cast<int>(state.range(0));
    for (auto _ : state) {
        dorvek::test::RealtimeDaemon daemon({"--listen", "127.0.0.1:0", "--rooms", "4"});
        const std::uint16_t port = daemon.Port();
        if (port == 0) {
            state.SkipWithError("the realtime server did not start");
            return;
        }
        game::bots::BotHostConfig config;
        config.server = engine::UdpAddress::Loopback(port);
        config.fill = fill;
        game::bots::BotHost host(config);
        dorvek::test::RoomHuman human(port, 'h');
        human.driving = true;

        const auto start = std::chrono::steady_clock::now();
        auto Seconds = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        double hostCpu = 0.0, nextReport = 0.0;
        Dorvek::Network::BufferWriter report{64};
        double seatedAt = -1.0, fullAt = -1.0, measureFrom = -1.0, cpuFrom = 0.0;
        for (double t = 0.0; t < 30.0; t = Seconds()) {
            const double before = ThreadCpuSeconds();
            host.Update(t, 1.0f / 60.0f);
            hostCpu += ThreadCpuSeconds() - before;
            human.Update(t, 1.0f / 60.0f);
            // The human reports a checkpoint road as its mission, which the bots follow: every car
            // drives for the whole measurement, whatever the server's clock has running.
            if (human.room >= 0 && t >= nextReport) {
                nextReport = t + 0.5;
                game::PlayerStats stats;
                stats.mission = game::MissionType::Speedroad;
                game::RoomPayloads::WriteStats(report, stats);
                human.messenger.SendUnreliable(Dorvek::Network::Target::Other, report, -1);
            }
            if (seatedAt < 0 && human.room >= 0) seatedAt = t;
            if (seatedAt >= 0 && fullAt < 0 && host.SeatedBots(human.room) == fill - 1) {
                fullAt = t;
                measureFrom = t;
                cpuFrom = hostCpu;
            }
            if (measureFrom >= 0 && t - measureFrom >= 10.0) break;
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
        if (fullAt < 0) {
            state.SkipWithError("the room never filled");
            return;
        }
        const double wall = Seconds() - measureFrom;
        const double cpuShare = (hostCpu - cpuFrom) / wall;
        state.counters["fill_seconds"] = fullAt - seatedAt;
        state.counters["host_cpu_percent"] = 100.0 * cpuShare;
        state.counters["cpu_percent_per_bot"] = 100.0 * cpuShare / (fill - 1);
        state.counters["target_fill_seconds"] = 2.0;
        state.counters["target_15_bots_cpu_percent"] = 100.0;
        state.counters["human_saw_motions"] = human.motions;
        state.counters["fastest_bot_kmh"] = human.fastestBot;
        // The whole process at its peak: the playground, the cars and every bot's socket.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
        host.Shutdown(2.0);
    }
}
BENCHMARK(BM_BotHostFillAndDrive)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
