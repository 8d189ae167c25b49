#pragma once
// One bot: a realtime client of its own (its own socket, device identity and session) that logs in,
// takes a seat in the room it is sent to, introduces itself with the game's own RoomHandshake (Welcome
// to every newcomer; Meta, Stats and a greeting chat line to every Welcome), judges everything it
// receives in the game's RoomInbox (one log line for each payload dropped), shows its car parked (InGarage
// every second) while no human of the room drives, and otherwise sends the motion of its car in the
// room's BotWorld (InPlaying 15 times a second, CarModel every 2 s, as the game's own car does). Its
// score goes out twice a second in the Stats message, as the mission clock sends a player's. It tells
// the world what the room's humans do (motion, the missions their Stats report), pings once a second,
// and leaves and logs out when told to. Any refused request ends the bot (Failed); the host starts
// another in its place. It never speaks to the web server.

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "framework/network/Messenger.h"
#include "game/bots/BotBrain.h"
#include "game/bots/BotIdentity.h"
#include "game/bots/BotWorld.h"
#include "game/online/RoomHandshake.h"
#include "game/online/RoomInbox.h"
#include "game/records/PlayerStats.h"
#include "game/session/PlayerMeta.h"

namespace game::bots {

class BotClient final : private RoomHandshake::Side {
  public:
    enum class State { Starting, LoggingIn, Joining, Seated, Leaving, Done, Failed };

    static constexpr double kRequestTimeout = 8.0;
    static constexpr double kSeatSilence = 6.0;

    // `world` is the room's playground; it outlives the bot.
    BotClient(BotIdentity identity, BotSkill skill, const Dorvek::Network::Internal::Endpoint& server,
              dorvek::protocol::ChecksumKey key, std::int16_t room, std::uint32_t seed, BotWorld& world);
    ~BotClient();
    BotClient(const BotClient&) = delete;
    BotClient& operator=(const BotClient&) = delete;

    // `now` in seconds on the host's monotonic clock, `dt` since the last call.
    void Update(double now, float dt);
    // Leaves the room and logs out (at once when not seated).
    void Leave(double now);

    State GetState() const { return state_; }
    bool InTransit() const {
        return state_ == State::Starting || state_ == State::LoggingIn || state_ == State::Joining ||
               state_ == State::Leaving;
    }
    bool Finished() const { return state_ == State::Done || state_ == State::Failed; }
    std::int16_t Room() const { return room_; }
    std::int8_t Seat() const { return messenger_.Index(); }
    const BotIdentity& Identity() const { return identity_; }
    // When the bot last took or gave up its seat (host clock).
    double SeatChangedAt() const { return seatChangedAt_; }
    // Messages sent to this bot that failed the payload check or came from no other seat of the room.
    int Dropped() const { return inbox_.Dropped(); }
    // Whether the player on `seat` has introduced itself to us, and as a human (not a bot).
    bool Welcomed(int seat) const;
    bool SeesHuman(int seat) const;

  private:
    struct SeatInfo {
        bool known = false;
        bool welcomed = false;
        bool human = false;
        double lastHeard = 0;
    };

    void Fail(const std::string& why);
    void OnReceived(dorvek::protocol::Error error, std::int8_t sender, Dorvek::Network::BufferReader& buffer,
                    std::uint8_t size);
    void Handle(std::int8_t sender, std::span<const std::uint8_t> payload);
    // RoomHandshake::Side: our own messenger, and the bot as it introduces itself.
    void SendReliable(std::int8_t seat, const Dorvek::Network::BufferWriter& payload) override;
    void ForgetSender(int seat) override;
    const PlayerMeta* OurMeta() const override { return &meta_; }
    const PlayerStats& OurStats() const override;
    void ForgetSilentSeats();
    void TakeCar();
    void ReturnCar();

    BotIdentity identity_;
    Dorvek::Network::Internal::Endpoint server_;
    std::int16_t room_;
    Dorvek::Network::Internal::Messenger messenger_;
    BotSkill skill_;
    std::uint32_t seed_;
    BotWorld& world_;
    BotBrain* brain_ = nullptr;
    State state_ = State::Starting;
    double now_ = 0;
    double stateSince_ = 0;
    double seatChangedAt_ = 0;
    double nextPing_ = 0;
    double nextMotion_ = 0;
    double nextModel_ = 0;
    double nextParked_ = 0;
    double nextStats_ = 0;
    std::array<SeatInfo, 16> seats_{};
    Dorvek::Network::BufferWriter writer_{256};
    PlayerMeta meta_;
    PlayerStats noStats_;
    RoomInbox inbox_;
    RoomHandshake handshake_{*this};
};

const char* BotStateName(BotClient::State state);

}  // namespace game::bots
