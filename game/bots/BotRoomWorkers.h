#pragma once
// The bot host for a whole server as a supervisor (dorvek-bots --workers): every room with a player
// gets a worker process of its own, this program again with `--room N` (a BotHost serving that one
// room), which ends by itself once its room has stayed without a human a while. One BotHost serves
// every room by itself; this mode spends a process per room so that a fault in one room's playground
// ends only that room. The supervisor's BotScout watches the room counts; a room with
// players and no worker gets one (not within kRestartPause of its last worker ending, so a room whose
// last bots are still leaving is not given a new worker at once). Workers' output goes where ours does.
// A worker dies with its supervisor: it is asked to stop (SIGTERM, so its bots leave and log out)
// when the supervisor ends, however it ends, so no worker plays on orphaned.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/bots/BotScout.h"
#include "server/common/AdminEndpoint.h"

namespace game::bots {

class BotRoomWorkers {
  public:
    static constexpr double kRestartPause = 3.0;
    // A worker's exit code when its room already has a host on this machine (BotRoomLock).
    static constexpr int kExitAnotherHost = 3;

    // `command` is the worker's program and its flags without --room.
    BotRoomWorkers(const Dorvek::Network::Internal::Endpoint& server, dorvek::protocol::ChecksumKey key,
                   std::uint32_t seed, std::vector<std::string> command, int maxWorkers);
    ~BotRoomWorkers();
    BotRoomWorkers(const BotRoomWorkers&) = delete;
    BotRoomWorkers& operator=(const BotRoomWorkers&) = delete;

    void Update(double now, float dt);
    // Asks every worker to stop (SIGTERM) and waits at most `seconds` for them.
    void Shutdown(double seconds);

    int Workers() const { return static_cast<int>(workers_.size()); }
    // The figures of the admin endpoint's /metrics: workers, rooms with players, the bots each worker
    // has seated (from its room's lock file in `folder`), worker starts and failures.
    std::vector<dorvek::admin::Sample> Metrics(const std::filesystem::path& folder) const;
    bool ScoutReady() const { return scout_.Ready(); }

  private:
    void Judge(const std::vector<std::uint8_t>& counts);
    void Start(int room);
    void Reap();

    std::vector<std::string> command_;
    int maxWorkers_;
    BotScout scout_;
    std::map<int, pid_t> workers_;
    std::map<int, double> endedAt_;
    std::set<int> leftShort_;        // rooms with players that the worker limit left without one (logged)
    std::set<int> servedElsewhere_;  // rooms whose worker found another host there (logged once)
    double now_ = 0;
    int roomsWithPlayers_ = 0;
    std::uint64_t starts_ = 0, failures_ = 0;
};

}  // namespace game::bots
