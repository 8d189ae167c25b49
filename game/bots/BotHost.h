#pragma once
// The bot host: keeps every room that has at least one human player at `fill` players. Its BotScout
// reads the player count of every room twice a second; humans in a room are its count less the
// host's seated bots there. A room with humans and fewer
// than `fill` players gets new bots (BotClient, each its own realtime client); one with more gets
// bots taken out, so arriving humans always find free seats; a room whose humans have all gone loses
// its bots. A room is judged only on a count read while none of its bots was between seats, so a
// bot that is just sitting down is never taken for a human.
//
// The bots of each room drive in that room's BotWorld, its headless playground in an engine space of
// its own, so one host serves every room with a human (`room` in its configuration: only that one).
// A room's world is built with its first bot and torn down once the room has neither bots nor humans.
//
// With a lock folder the host holds each room's BotRoomLock while it serves the room, so no two hosts
// on this machine serve one room; it records its seated bots' slots there, and taking a room's lock
// it logs in again as the bots a killed host left seated (by their stable identities), taking their
// seats over at once.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "framework/network/Messenger.h"
#include "game/bots/BotClient.h"
#include "game/bots/BotRoomLock.h"
#include "game/bots/BotScout.h"
#include "game/bots/BotSkill.h"
#include "game/bots/BotWorld.h"
#include "server/common/AdminEndpoint.h"

namespace game::bots {

struct BotHostConfig {
    Dorvek::Network::Internal::Endpoint server;
    int fill = 4;
    BotSkill skill = BotSkill::Normal;
    int maxBots = 64;
    dorvek::protocol::ChecksumKey key = dorvek::protocol::kDevelopmentChecksumKey;
    std::uint32_t seed = 1;
    int room = -1;  // the only room served; -1: every room with a human
    // The host's identity key: bots then take stable identities by slot (BotIdentity); empty: each
    // bot an identity of chance.
    std::string identityKey;
    // Where the rooms' locks are kept (the host's data folder); empty: no locks (tests, benchmarks).
    std::filesystem::path lockFolder;
};

class BotHost {
  public:
    static constexpr int kRoomSeats = 16;
    // Seconds without a human after which a host with no bots left counts as idle.
    static constexpr double kIdleAfter = 10.0;

    explicit BotHost(BotHostConfig config);
    ~BotHost();

    // `now` in seconds on a monotonic clock.
    void Update(double now, float dt);
    // Takes every bot out (leave and log out), waiting at most `seconds` for the replies.
    void Shutdown(double seconds);

    int BotCount() const { return static_cast<int>(bots_.size()); }
    int SeatedBots(int room) const;
    // The slots of the bots seated in `room` now, ascending (what the host records in its lock).
    std::vector<int> SeatedSlots(int room) const;
    // Takes `room`'s lock (at once true without a lock folder, or when held already), adopting the
    // seats the last holder's bots left; false while another host serves the room.
    bool TakeRoom(int room);
    // The admin endpoint's figures: bots seated (in all and per room), rooms served, rooms with players.
    std::vector<dorvek::admin::Sample> Metrics() const;
    // Humans per room as last judged.
    const std::map<int, int>& Humans() const { return humans_; }
    const std::vector<std::unique_ptr<BotClient>>& Bots() const { return bots_; }
    bool ScoutReady() const { return scout_.Ready(); }
    // No bot, and no human in the rooms served for kIdleAfter seconds (a room's worker then ends).
    bool Idle() const;
    // The rooms whose playground is built now.
    int Worlds() const { return static_cast<int>(worlds_.size()); }

  private:
    void Judge(const std::vector<std::uint8_t>& counts, double askedAt);
    // `slot` -1: the lowest free one (with an identity key).
    void AddBot(int room, int slot = -1);
    // Tears down the worlds of rooms left without bots and humans, and lets go of their locks.
    void DropEmptyWorlds();
    void RecordSeats();
    // Takes the rooms whose lock files name seated bots (a killed host's), logging in as those bots.
    void TakeOverLeftSeats();

    BotHostConfig config_;
    std::mt19937 random_;
    BotScout scout_;
    std::map<int, std::unique_ptr<BotWorld>> worlds_;  // by room
    struct Hold {
        std::unique_ptr<BotRoomLock> lock;
        std::vector<int> recorded;
    };
    std::map<int, Hold> holds_;      // by room
    std::set<int> servedElsewhere_;  // rooms whose lock another host holds (logged once)
    int roomsWithPlayers_ = 0;
    std::vector<std::unique_ptr<BotClient>> bots_;
    int room_ = -1;
    std::map<int, int> humans_;
    double now_ = 0;
    double humansSeenAt_ = 0;
    std::int64_t syncedServerTime_ = 0;  // the server time last passed to the world
};

}  // namespace game::bots
