// dorvek-bots: the bot host. Keeps every room of a realtime server that has a human player at
// --fill players with bots that drive in that room's playground. Headless: no window, no audio
// device, no web server. One process serves every room, each room's playground in an engine space of
// its own, until SIGTERM. With --room N it serves that room alone and ends once the room has been
// without a human for a while. With --workers it supervises instead: each room with players gets a
// worker, this program with --room N (a room's fault then ends only that room's process, at the cost
// of a process, about 50 MB, per room).
//
//   dorvek-bots --server HOST:PORT [--fill N] [--skill easy|normal|hard] [--max-bots N]
//               [--workers] [--max-rooms N] [--room N] [--checksum-multiplier N]
//               [--checksum-addend N] [--seed N] [--admin 127.0.0.1:PORT]

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Folders.h"
#include "engine/core/Log.h"
#include "game/bots/BotHost.h"
#include "game/bots/BotRoomLock.h"
#include "game/bots/BotRoomWorkers.h"
#include "server/common/AdminEndpoint.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

int Usage(const char* problem) {
    if (problem != nullptr) std::fprintf(stderr, "dorvek-bots: %s\n", problem);
    std::fprintf(
        stderr,
        "usage: dorvek-bots --server HOST:PORT [--fill N] [--skill easy|normal|hard] [--max-bots N]\n"
        "                   [--workers] [--max-rooms N] [--room N] [--checksum-multiplier N]\n"
        "                   [--checksum-addend N] [--seed N] [--admin 127.0.0.1:PORT]\n");
    return 2;
}

std::optional<long> Number(const char* text, long low, long high) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    using game::bots::BotHostConfig;
    BotHostConfig config;
    config.seed = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    bool haveServer = false;
    bool workersMode = false;
    int maxRooms = 8;
    std::string admin;  // the supervisor's admin endpoint; none when empty
    // The flags a room's worker gets from its supervisor (all but --room and --seed).
    std::vector<std::string> workerFlags;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") return Usage(nullptr);
        if (flag == "--workers") {
            workersMode = true;
            continue;
        }
        if (i + 1 >= argc) return Usage(("missing value after " + flag).c_str());
        const char* value = argv[++i];
        if (flag != "--room" && flag != "--seed" && flag != "--max-rooms" && flag != "--admin") {
            workerFlags.push_back(flag);
            workerFlags.push_back(value);
        }
        if (flag == "--server") {
            auto address = engine::UdpAddress::Parse(value);
            if (!address) return Usage("--server takes an IPv4 address and port, like 127.0.0.1:36000");
            config.server = *address;
            haveServer = true;
        } else if (flag == "--fill") {
            auto n = Number(value, 0, game::bots::BotHost::kRoomSeats);
            if (!n) return Usage("--fill takes a number from 0 to 16");
            config.fill = static_cast<int>(*n);
        } else if (flag == "--skill") {
            auto skill = game::bots::ParseBotSkill(value);
            if (!skill) return Usage("--skill takes easy, normal or hard");
            config.skill = *skill;
        } else if (flag == "--max-bots") {
            auto n = Number(value, 0, 4096);
            if (!n) return Usage("--max-bots takes a number from 0 to 4096");
            config.maxBots = static_cast<int>(*n);
        } else if (flag == "--checksum-multiplier" || flag == "--checksum-addend") {
            auto n = Number(value, 0, 0xFFFFFFFFL);
            if (!n) return Usage(("bad number for " + flag).c_str());
            (flag == "--checksum-multiplier" ? config.key.multiplier : config.key.addend) =
                static_cast<std::uint32_t>(*n);
        } else if (flag == "--max-rooms") {
            auto n = Number(value, 1, game::bots::BotScout::kRoomsAsked);
            if (!n) return Usage("--max-rooms takes a number from 1 to 64");
            maxRooms = static_cast<int>(*n);
        } else if (flag == "--room") {
            auto n = Number(value, 0, 32767);
            if (!n) return Usage("--room takes a room number from 0");
            config.room = static_cast<int>(*n);
        } else if (flag == "--admin") {
            admin = value;
        } else if (flag == "--seed") {
            auto n = Number(value, 0, 0xFFFFFFFFL);
            if (!n) return Usage("--seed takes a number");
            config.seed = static_cast<std::uint32_t>(*n);
        } else {
            return Usage(("unknown flag " + flag).c_str());
        }
    }
    if (!haveServer) return Usage("--server is required");

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    engine::Log::Info("[Bots] Host for " + config.server.ToString() + ": rooms with a human fill to " +
                      std::to_string(config.fill) + ", skill " + game::bots::BotSkillName(config.skill));

    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    // 60 steps a second: the playground's frame, 15 Hz motion, and the sockets drained between steps.
    constexpr auto kStep = std::chrono::microseconds(16667);
    auto run = [&](auto& host, auto&& finished) {
        while (stopRequested == 0 && !finished()) {
            const auto now = std::chrono::steady_clock::now();
            host.Update(std::chrono::duration<double>(now - start).count(),
                        std::chrono::duration<float>(now - last).count());
            last = now;
            std::this_thread::sleep_until(now + kStep);
        }
    };

    // The admin endpoint's thread reads a copy the loop refreshes once a second, never the host.
    struct Figures {
        std::mutex mutex;
        std::vector<dorvek::admin::Sample> samples;
        bool ready = false;
        std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
    } figures;
    dorvek::admin::AdminEndpoint endpoint(
        [&figures] {
            std::lock_guard lock(figures.mutex);
            return figures.samples;
        },
        [&figures](std::string& why) {
            std::lock_guard lock(figures.mutex);
            if (std::chrono::steady_clock::now() - figures.at > std::chrono::seconds(3))
                why = "the host's loop has not run for 3 s";
            else if (!figures.ready)
                why = "not logged in to the realtime server";
            else
                return true;
            return false;
        });
    auto nextFigures = std::chrono::steady_clock::now();
    const auto refresh = [&](auto&& samples, bool ready) {
        if (admin.empty() || std::chrono::steady_clock::now() < nextFigures) return;
        nextFigures = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        auto fresh = samples();
        std::lock_guard lock(figures.mutex);
        figures.samples = std::move(fresh);
        figures.ready = ready;
        figures.at = std::chrono::steady_clock::now();
    };
    if (!admin.empty() && config.room < 0) {
        std::string error;
        if (!endpoint.Open(admin, error)) return Usage(error.c_str());
        engine::Log::Info("[Bots] Admin endpoint on " + admin.substr(0, admin.rfind(':')) + ":" +
                          std::to_string(endpoint.Port()) + " (/metrics, /health)");
    }
    const std::filesystem::path data = engine::Folders::Data();
    // Rooms' locks keep one host per room on this machine; the identity key gives bots the same
    // identities across restarts, so a new host takes over a killed one's seats.
    config.lockFolder = data;
    if (auto key = game::bots::LoadBotIdentityKey(data)) config.identityKey = *key;

    if (config.room < 0 && workersMode) {
        std::error_code error;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
        std::vector<std::string> command{error ? std::string(argv[0]) : self.string()};
        command.insert(command.end(), workerFlags.begin(), workerFlags.end());
        game::bots::BotRoomWorkers workers(config.server, config.key, config.seed, command, maxRooms);
        run(workers, [&] {
            refresh([&] { return workers.Metrics(data); }, workers.ScoutReady());
            return false;
        });
        endpoint.Close();
        engine::Log::Info("[Bots] Stopping: " + std::to_string(workers.Workers()) + " room workers");
        workers.Shutdown(4.0);
        return 0;
    }
    game::bots::BotHost host(config);
    if (config.room < 0) {
        run(host, [&] {
            refresh([&] { return host.Metrics(); }, host.ScoutReady());
            return false;
        });
        endpoint.Close();
        engine::Log::Info("[Bots] Stopping: taking " + std::to_string(host.BotCount()) + " bots out of " +
                          std::to_string(host.Worlds()) + " rooms");
        host.Shutdown(2.0);
        return 0;
    }
    // One room: a second host for a room already served ends at once (a supervisor reads the exit
    // code), and one after a killed host takes over its bots' seats.
    if (!host.TakeRoom(config.room)) {
        engine::Log::Info("[Bots] Room " + std::to_string(config.room) +
                          " already has a host; this one ends");
        return game::bots::BotRoomWorkers::kExitAnotherHost;
    }
    run(host, [&] { return host.Idle(); });
    engine::Log::Info("[Bots] Room " + std::to_string(config.room) + ": taking " +
                      std::to_string(host.BotCount()) + " bots out");
    host.Shutdown(2.0);
    return 0;
}
