/*
 * Runs one child process for each room that has players and wants bots. Update reaps ended
 * children, then drives the scout, whose readings call Judge; Judge starts a worker where a room
 * has none, subject to the restart pause and the worker limit. workers_ holds the children by room
 * until Reap or Shutdown removes them, and endedAt_, written by Reap and by a failed fork, is what
 * the pause is measured from.
 */
#include "game/bots/BotRoomWorkers.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/core/Log.h"
#include "game/bots/BotRoomLock.h"

extern char** environ;

namespace game::bots {

BotRoomWorkers::BotRoomWorkers(const Dorvek::Network::Internal::Endpoint& server,
                               dorvek::protocol::ChecksumKey key, std::uint32_t seed,
                               std::vector<std::string> command, int maxWorkers)
    : command_(std::move(command)),
      maxWorkers_(maxWorkers),
      scout_(server, key, seed, [this](const std::vector<std::uint8_t>& counts, double) { Judge(counts); }) {}

BotRoomWorkers::~BotRoomWorkers() {
    // With zero seconds the wait loop is skipped: workers still running get SIGTERM and nobody
    // waits for them to finish.
    Shutdown(0.0);
}

void BotRoomWorkers::Update(double now, float dt) {
    // Set before the other steps, as Reap stamps endedAt_ with it and Judge measures the pause
    // against it.
    now_ = now;
    Reap();
    scout_.Update(now, dt);
}

std::vector<dorvek::admin::Sample> BotRoomWorkers::Metrics(const std::filesystem::path& folder) const {
    std::vector<dorvek::admin::Sample> samples = {
        {"dorvek_bots_workers", "gauge", "Room workers running.", static_cast<double>(Workers()), ""},
        {"dorvek_bots_rooms_with_players", "gauge", "Rooms with players at the last reading.",
         static_cast<double>(roomsWithPlayers_), ""},
        {"dorvek_bots_scout_ready", "gauge", "1 while the supervisor's scout is logged in.",
         ScoutReady() ? 1.0 : 0.0, ""},
        {"dorvek_bots_worker_starts_total", "counter", "Room workers started.", static_cast<double>(starts_),
         ""},
        {"dorvek_bots_worker_failures_total", "counter", "Room workers that ended with an error.",
         static_cast<double>(failures_), ""},
    };
    double seated = 0;
    for (const auto& [room, pid] : workers_) {
        // Workers are separate processes, so their seats are read from their lock files; a missing
        // or empty file counts as 0 bots.
        const auto bots =
            static_cast<double>(BotRoomLock::ReadSlots(BotRoomLock::PathOf(folder, room)).size());
        seated += bots;
        samples.push_back({"dorvek_bots_room_bots", "gauge", "Bots seated in a room served.", bots,
                           "room=\"" + std::to_string(room) + "\""});
    }
    samples.push_back({"dorvek_bots_bots", "gauge", "Bots seated in every room served.", seated, ""});
    return samples;
}

// Gets each reading of the scout, indexed by room number. Only a 0 from BotsWanted rules a room
// out: public rooms give -1 and are served.
void BotRoomWorkers::Judge(const std::vector<std::uint8_t>& counts) {
    roomsWithPlayers_ =
        static_cast<int>(std::count_if(counts.begin(), counts.end(), [](std::uint8_t n) { return n > 0; }));
    for (int room = 0; room < static_cast<int>(counts.size()); ++room) {
        // A private room whose creator wants no bots is no room to serve.
        if (counts[static_cast<std::size_t>(room)] == 0 || scout_.BotsWanted(room) == 0) {
            // Forgetting the room lets the limit warning be given again when players come back.
            leftShort_.erase(room);
            continue;
        }
        if (workers_.count(room) != 0) continue;
        // A worker reaped at 100.0 keeps its room waiting until 103.0. Failed workers wait the
        // same way, so one that dies at once is not restarted at every reading.
        if (auto ended = endedAt_.find(room); ended != endedAt_.end() && now_ - ended->second < kRestartPause)
            continue;
        // A worker that is still shutting down takes up a place here until Reap removes it.
        if (Workers() >= maxWorkers_) {
            // Said once, not at every poll, until the room gets a worker or empties.
            if (leftShort_.insert(room).second)
                engine::Log::Warning("[Bots] At the limit of " + std::to_string(maxWorkers_) +
                                     " rooms: room " + std::to_string(room) + " gets no bots");
            continue;
        }
        leftShort_.erase(room);
        Start(room);
    }
}

// Forks and executes command_ with the room and a seed added. The first entry of command_ must be
// the program's path, since execve does not search PATH. If execve fails, the child exits with
// 127, which Reap counts as a failure.
void BotRoomWorkers::Start(int room) {
    std::vector<std::string> args = command_;
    args.push_back("--room");
    args.push_back(std::to_string(room));
    args.push_back("--seed");
    // The clock varies the seed from start to start and the room number varies it between rooms:
    // room 2 mixes in 15838.
    args.push_back(
        std::to_string(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                       static_cast<unsigned>(room * 7919)));
    // These pointers lead into the strings of `args`, which must not change from here on. The list
    // is built before the fork, so the child allocates nothing and goes straight to its system
    // calls.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Read before the fork, so the child can compare its present parent with the one that started
    // it.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child, before it becomes the worker: it gets SIGTERM when we end. Had we ended before
        // the request took, the child is already someone else's: it ends at once instead.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) ::_exit(127);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    if (pid < 0) {
        engine::Log::Error("[Bots] Could not start the worker for room " + std::to_string(room) + ": " +
                           std::string(std::strerror(errno)));
        // A failed fork counts as an ending, so the room waits out the pause before the next try.
        endedAt_[room] = now_;
        return;
    }
    workers_[room] = pid;
    ++starts_;
    // A room served elsewhere is tried again after each pause, and this message would otherwise
    // repeat every time.
    if (servedElsewhere_.count(room) == 0)
        engine::Log::Info("[Bots] Room " + std::to_string(room) + " has players: its worker is process " +
                          std::to_string(pid));
}

// Collects ended workers without blocking. waitpid gives 0 for a child still running and its
// process id once it has ended; -1, an error, matches neither test below and is counted as a
// failure.
void BotRoomWorkers::Reap() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        int status = 0;
        const pid_t done = ::waitpid(it->second, &status, WNOHANG);
        if (done == 0) {
            ++it;
            continue;
        }
        const bool clean = done == it->second && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        const bool elsewhere =
            done == it->second && WIFEXITED(status) && WEXITSTATUS(status) == kExitAnotherHost;
        if (elsewhere) {
            // Asked again after the pause (the other host may end); said once until it is ours.
            if (servedElsewhere_.insert(it->first).second)
                engine::Log::Info("[Bots] Room " + std::to_string(it->first) +
                                  " is served by another host on this machine");
        } else if (clean) {
            engine::Log::Info("[Bots] The worker of room " + std::to_string(it->first) + " has ended");
        } else {
            ++failures_;
            // This is the raw wait status, not the exit code: exit code 1 shows as 256, death by
            // signal 9 as 9.
            engine::Log::Error("[Bots] The worker of room " + std::to_string(it->first) + " failed (status " +
                               std::to_string(status) + ")");
        }
        if (!elsewhere) servedElsewhere_.erase(it->first);
        endedAt_[it->first] = now_;
        it = workers_.erase(it);
    }
}

void BotRoomWorkers::Shutdown(double seconds) {
    for (const auto& [room, pid] : workers_) ::kill(pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Ends early once Reap has emptied the map; otherwise it looks again every 20 ms until the
    // time is up.
    while (!workers_.empty() && std::chrono::steady_clock::now() < end) {
        Reap();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Whoever is still running is left to stop on its own signal; we do not wait longer.
    for (const auto& [room, pid] : workers_) ::waitpid(pid, nullptr, WNOHANG);
    // Emptied so that a second call, such as the destructor's, signals nobody: an id already
    // collected may belong to another process by then.
    workers_.clear();
    scout_.Stop();
}

}  // namespace game::bots
