// The bot host's cost against the real dorvek-realtime: the time for a room to fill to N once one
// human sits in it (the room's playground is built on the way), and the CPU the host spends per bot
// while N-1 bots drive their cars in that playground (physics, missions, autopilots) and send their
// motion and scores (thread CPU time of the host's updates over 10 s of 60 Hz steps; the human and
// the server run apart). The bots drive a checkpoint road throughout: the human reports it as its
// mission, which they follow. Targets: a room with one human full within 2 s; 15 bots at most one core
// (100 %). A second run serves 16 rooms with one human and 3 bots each from one host process (each
// room in its own engine space): every room full within 2 s of its human sitting down, the process
// within 200 MB.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// The human reports a checkpoint road as its mission, which the bots follow: every car drives for the
// whole measurement, whatever the server's clock has running.
void ReportSpeedroad(dorvek::test::RoomHuman& human, Dorvek::Network::BufferWriter& report) {
    game::PlayerStats stats;
    stats.mission = game::MissionType::Speedroad;
    game::RoomPayloads::WriteStats(report, stats);
    human.messenger.SendUnreliable(Dorvek::Network::Target::Other, report, -1);
}

// The whole process at its peak: the playgrounds, the cars and every bot's socket.
double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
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
            if (human.room >= 0 && t >= nextReport) {
                nextReport = t + 0.5;
                ReportSpeedroad(human, report);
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
        state.counters["peak_rss_mb"] = PeakRssMb();
        host.Shutdown(2.0);
    }
}
BENCHMARK(BM_BotHostFillAndDrive)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BotHostManyRooms(benchmark::State& state) {
    const int rooms = static_cast<int>(state.range(0));
    constexpr int kFill = 4;  // one human and three bots a room
    for (auto _ : state) {
        // Every human here logs in from 127.0.0.1 like the host: the server's budgets of logins and new
        // sessions per address are raised to what humans from their own addresses would leave the host.
        dorvek::test::RealtimeDaemon daemon({"--listen", "127.0.0.1:0", "--rooms", std::to_string(rooms),
                                             "--new-sessions-host-burst", "100", "--new-sessions-block-burst",
                                             "100", "--unauthenticated-host-burst", "200"});
        const std::uint16_t port = daemon.Port();
        if (port == 0) {
            state.SkipWithError("the realtime server did not start");
            return;
        }
        game::bots::BotHostConfig config;
        config.server = engine::UdpAddress::Loopback(port);
        config.fill = kFill;
        game::bots::BotHost host(config);
        std::vector<std::unique_ptr<dorvek::test::RoomHuman>> humans;
        for (int r = 0; r < rooms; ++r) {
            humans.push_back(std::make_unique<dorvek::test::RoomHuman>(port, static_cast<char>('a' + r),
                                                                       static_cast<std::int16_t>(r)));
            humans.back()->driving = true;
        }
        const auto start = std::chrono::steady_clock::now();
        auto Seconds = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        std::vector<double> seatedAt(rooms, -1.0), fullAt(rooms, -1.0);
        double hostCpu = 0.0, measureFrom = -1.0, cpuFrom = 0.0, nextReport = 0.0;
        Dorvek::Network::BufferWriter report{64};
        for (double t = 0.0; t < 40.0; t = Seconds()) {
            const double before = ThreadCpuSeconds();
            host.Update(t, 1.0f / 60.0f);
            hostCpu += ThreadCpuSeconds() - before;
            const bool reportNow = t >= nextReport;
            if (reportNow) nextReport = t + 0.5;
            int full = 0;
            for (int r = 0; r < rooms; ++r) {
                auto& human = *humans[static_cast<std::size_t>(r)];
                human.Update(t, 1.0f / 60.0f);
                if (human.room >= 0 && reportNow) ReportSpeedroad(human, report);
                const std::size_t i = static_cast<std::size_t>(r);
                if (seatedAt[i] < 0 && human.room >= 0) seatedAt[i] = t;
                if (seatedAt[i] >= 0 && fullAt[i] < 0 && host.SeatedBots(human.room) == kFill - 1)
                    fullAt[i] = t;
                if (fullAt[i] >= 0) ++full;
            }
            if (full == rooms && measureFrom < 0) {
                measureFrom = t;
                cpuFrom = hostCpu;
            }
            if (measureFrom >= 0 && t - measureFrom >= 10.0) break;
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
        if (measureFrom < 0) {
            state.SkipWithError("not every room filled");
            return;
        }
        double slowestFill = 0.0;
        for (int r = 0; r < rooms; ++r)
            slowestFill = std::max(
                slowestFill, fullAt[static_cast<std::size_t>(r)] - seatedAt[static_cast<std::size_t>(r)]);
        const double wall = Seconds() - measureFrom;
        const double cpuShare = (hostCpu - cpuFrom) / wall;
        const int bots = rooms * (kFill - 1);
        state.counters["rooms"] = rooms;
        state.counters["bots"] = bots;
        state.counters["worlds"] = host.Worlds();
        state.counters["slowest_fill_seconds"] = slowestFill;
        state.counters["host_cpu_percent"] = 100.0 * cpuShare;
        state.counters["cpu_percent_per_bot"] = 100.0 * cpuShare / bots;
        double motions = 0;
        for (const auto& h : humans) motions += h->motions;
        state.counters["humans_saw_motions"] = motions;
        state.counters["peak_rss_mb"] = PeakRssMb();
        state.counters["target_peak_rss_mb"] = 200.0;
        state.counters["target_fill_seconds"] = 2.0;
        host.Shutdown(2.0);
    }
}
BENCHMARK(BM_BotHostManyRooms)->Arg(1)->Arg(16)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
