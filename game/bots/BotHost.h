#pragma once
// The bot host: keeps every room that has at least one human player at `fill` players. Its BotScout
// reads the player count of every room twice a second; humans in a room are its count less the
// host's seated bots there. A room with humans and fewer
// than `fill` players gets new bots (BotClient, each its own realtime client); one with more gets
// bots taken out, so arriving humans always find free seats; a room whose humans have all gone loses
// its bots. A room is judged only on a count read while none of its bots was between seats, so a
// bot that is just sitting down is never taken for a human.
//
// The bots drive in a BotWorld, the room's headless playground. The engine's world is one per
// process, so a host serves one room: `room` in its configuration, or (-1) the first room where it
// finds a human. Rooms beyond it are left to other hosts (dorvek-bots starts one per room).

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/network/Messenger.h"
#include "game/bots/BotClient.h"
#include "game/bots/BotScout.h"
#include "game/bots/BotSkill.h"
#include "game/bots/BotWorld.h"

namespace game::bots {

struct BotHostConfig {
    Dorvek::Network::Internal::Endpoint server;
    int fill = 4;
    BotSkill skill = BotSkill::Normal;
    int maxBots = 64;
    dorvek::protocol::ChecksumKey key = dorvek::protocol::kDevelopmentChecksumKey;
    std::uint32_t seed = 1;
    int room = -1;  // the room served; -1: the first with a human
    // The host's identity key: bots then take stable identities by slot (BotIdentity); empty: each
    // bot an identity of chance.
    std::string identityKey;
    // Slots whose bots a killed worker of this room left seated: logged in again at once, they take
    // their sessions and seats over (needs `identityKey` and `room`).
    std::vector<int> adopt;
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
    // The slots of the bots seated now, ascending (what a worker records in its room's lock).
    std::vector<int> SeatedSlots() const;
    // Humans per room as last judged.
    const std::map<int, int>& Humans() const { return humans_; }
    const std::vector<std::unique_ptr<BotClient>>& Bots() const { return bots_; }
    bool ScoutReady() const { return scout_.Ready(); }
    // No bot, and no human in the room served for kIdleAfter seconds (a room's worker then ends).
    bool Idle() const;

  private:
    void Judge(const std::vector<std::uint8_t>& counts, double askedAt);
    // `slot` -1: the lowest free one (with an identity key).
    void AddBot(int room, int slot = -1);

    BotHostConfig config_;
    std::mt19937 random_;
    BotScout scout_;
    std::unique_ptr<BotWorld> world_;
    std::vector<std::unique_ptr<BotClient>> bots_;
    int room_ = -1;
    std::map<int, int> humans_;
    double now_ = 0;
    double humansSeenAt_ = 0;
    std::int64_t syncedServerTime_ = 0;  // the server time last passed to the world
};

}  // namespace game::bots
