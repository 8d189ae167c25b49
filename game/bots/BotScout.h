#pragma once
// The bot host's eyes on the server: a realtime session of its own (logged in, never seated) that
// reads the player count of every room twice a second and keeps the server's clock from its pings.
// The counts of the private rooms follow the public ones at their room numbers, read right after them
// with the bots each room's creator asked for (BotsWanted); a server without private rooms leaves
// them out after a second.
// It logs in again after a lost session. The host and the room supervisor both judge by it.

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "framework/network/Messenger.h"

namespace game::bots {

class BotScout {
  public:
    static constexpr double kPollInterval = 0.5;
    static constexpr int kRoomsAsked = 64;

    // `onCounts` gets every room's player count and the host time the poll was sent at.
    using CountsHandler = std::function<void(const std::vector<std::uint8_t>& counts, double askedAt)>;

    BotScout(const Dorvek::Network::Internal::Endpoint& server, dorvek::protocol::ChecksumKey key,
             std::uint32_t seed, CountsHandler onCounts);
    ~BotScout();
    BotScout(const BotScout&) = delete;
    BotScout& operator=(const BotScout&) = delete;

    // `now` in seconds on the host's monotonic clock.
    void Update(double now, float dt);
    void Stop() { messenger_.Stop(); }

    bool Ready() const { return messenger_.Loggedin(); }
    // The bots the creator of private room `room` asked for at the last reading; -1 for a public room
    // (filled to the host's own count).
    int BotsWanted(int room) const;
    // Server Unix seconds from the last ping reply (0 before the first).
    std::int64_t ServerTime() const { return messenger_.ServerTime(); }

  private:
    void Poll();
    // The private rooms' reading after the public one (or without it, `withPrivate` false).
    void Report(bool withPrivate, std::int16_t first, const std::vector<std::uint8_t>& players,
                const std::vector<std::uint8_t>& bots);

    Dorvek::Network::Internal::Endpoint server_;
    std::mt19937 random_;
    CountsHandler onCounts_;
    Dorvek::Network::Internal::Messenger messenger_;
    double now_ = 0;
    double nextPoll_ = 0;
    double nextPing_ = 0;
    double nextLogin_ = 0;
    bool polling_ = false;
    double pollSentAt_ = 0;
    static constexpr double kPrivateGiveUp = 1.0;
    bool privatePending_ = false;
    double privateAskedAt_ = 0;
    double publicAskedAt_ = 0;
    std::vector<std::uint8_t> counts_;
    std::vector<int> wanted_;  // per room of counts_: bots wanted, -1 for a public room
};

}  // namespace game::bots
