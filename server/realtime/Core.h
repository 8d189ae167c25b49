#pragma once
// The realtime server's datagram handler: sessions, rooms and relaying, with no sockets and no clock
// of its own, so tests, the fuzzer and the benchmark drive it directly. The daemon (Server) feeds it
// received datagrams and sends what it puts in the Outbox.
//
// Every datagram is checked completely before any work is done for it: a known type, the exact
// length of that type, a token and id that name a live session, and for relayed messages the room
// and index of that session. Malformed datagrams are counted and dropped without a reply. Replies to
// senders without a proven session (Expired, a failed login, any login) are never larger than what
// they sent and share budgets per source address and per host that no other sender can reset.
//
// The token identifies a session, but a session moves to a new address only once that address has
// proved it receives: a datagram with the session's token from elsewhere is dropped (answered with a
// two-byte Expired once the old address has been quiet for a moment), the client logs in again from
// there and gets a fresh token in the reply, and the first datagram carrying that token completes the
// move, seat and all. A login from a new address while the old one is still talking gets a session of
// its own, never the live seat; if the old address speaks again, a half-done move is called off.
// New sessions are budgeted per host and for the whole server, sessions in no room time out within
// seconds, and each session's relays are rate-limited (the excess dropped and counted).
//
// No allocation per datagram once running: sessions, rooms and buckets are made at construction; a
// login of a device not seen before inserts into the device map (allocation on login only).
// Not thread-safe: one thread owns it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/common/Messages.h"
#include "server/common/Protocol.h"
#include "server/realtime/Address.h"
#include "server/realtime/Config.h"
#include "server/realtime/PrivateRooms.h"
#include "server/realtime/RateLimiter.h"

namespace dorvek::realtime {

struct Outgoing {
    Address to;
    std::uint16_t size = 0;
    // Who sends it: a room's relays all go out through that room's one sender (room + 1), so the
    // room's members hear them in the order they were handled; answers are 0 (any sender).
    std::uint16_t lane = 0;
    std::array<std::uint8_t, protocol::kMaxDatagramSize> bytes{};
};

// Datagrams to send, in order. Fixed capacity; Add() returns nullptr when full.
class Outbox {
  public:
    explicit Outbox(int capacity) : items_(static_cast<std::size_t>(capacity)) {}
    Outgoing* Add(const Address& to) {
        if (count_ == items_.size()) return nullptr;
        Outgoing& o = items_[count_++];
        o.to = to;
        o.size = 0;
        o.lane = 0;
        return &o;
    }
    int Count() const { return static_cast<int>(count_); }
    int Free() const { return static_cast<int>(items_.size() - count_); }
    Outgoing& operator[](int i) { return items_[static_cast<std::size_t>(i)]; }
    void Clear() { count_ = 0; }

  private:
    std::vector<Outgoing> items_;
    std::size_t count_ = 0;
};

struct Counters {
    std::uint64_t received = 0;
    std::uint64_t malformed = 0;    // bad type, length or checksum: dropped, no reply
    std::uint64_t expired = 0;      // unknown or stale token: answered Expired
    std::uint64_t rateLimited = 0;  // unauthenticated replies withheld
    std::uint64_t rejected = 0;     // a relay claiming another room or index, or from outside a room
    std::uint64_t relayed = 0;      // datagrams relayed to players
    std::uint64_t replies = 0;      // answers to requests
    std::uint64_t logins = 0;
    std::uint64_t relogins = 0;
    std::uint64_t badLogins = 0;
    std::uint64_t logouts = 0;
    std::uint64_t timeouts = 0;
    std::uint64_t joins = 0;
    std::uint64_t leaves = 0;
    std::uint64_t outboxFull = 0;
    std::uint64_t relayLimited = 0;    // player messages over the session's relay budget: dropped
    std::uint64_t sessionLimited = 0;  // logins over the new-session budgets: dropped, no reply
    std::uint64_t unproven = 0;        // a session's token from an address that has not proved it receives
    std::uint64_t moves = 0;           // sessions moved to a proven new address
    std::uint64_t reclaimed = 0;       // idle seats taken back for a player when the server was full
    std::uint64_t reserves = 0;        // private rooms made
    std::uint64_t codeJoins = 0;       // seats taken with a private room's code
    std::uint64_t codeMisses = 0;      // codes that named no open room (wrong, guessed or expired)
    std::uint64_t codeLimited = 0;     // code attempts and Reserves over their budgets: answered TooMany
    std::uint64_t privateClosed = 0;   // private rooms closed when their last invited player left
    std::string ToString() const;
};

class Core {
  public:
    // The most datagrams one received datagram can make (a relay to a full room).
    static constexpr int kMaxOutputsPerDatagram = protocol::kMaxPlayersPerRoom;

    explicit Core(const Config& config);

    // The clock for the next datagrams: monotonic seconds (time-outs) and Unix seconds (Ping replies).
    void SetClock(double monotonicSeconds, std::int64_t unixSeconds) {
        now_ = monotonicSeconds;
        unixNow_ = unixSeconds;
    }
    // Handles one received datagram; what it answers or relays is appended to `out`, which must have
    // room for kMaxOutputsPerDatagram entries (less room drops the surplus, counted).
    void Handle(const std::uint8_t* data, int size, const Address& from, Outbox& out);
    // Drops sessions silent for longer than the time-out and frees their seats. Call about once a second.
    void Sweep();

    const Counters& GetCounters() const { return counters_; }
    int ActiveSessions() const { return activeSessions_; }
    // Every room: the public ones, then the private ones (PrivateRoomsOf()).
    int RoomCount() const { return static_cast<int>(rooms_.size()); }
    int PublicRoomCount() const { return config_.rooms; }
    const PrivateRooms& PrivateRoomsOf() const { return private_; }
    int RoomPlayers(int room) const;
    // Session events ("login", "join", "timeout", ...), one line each; nothing per relayed datagram.
    std::function<void(const std::string&)> log;

  private:
    struct Session {
        bool active = false;
        std::uint32_t token = 0;
        Address address;
        std::int16_t room = -1;
        std::int8_t index = -1;
        double lastSeen = 0;  // last datagram from `address`
        std::array<std::uint8_t, protocol::kDeviceIdSize> device{};
        // A move offered to a new address: the token sent there, waiting to come back from there.
        Address pendingAddress;
        std::uint32_t pendingToken = 0;
        // The session's relay budget.
        double relayTokens = 0;
        double relayLast = 0;
        // The last game message it relayed, or when it sat down (a seat that carries none is idle).
        double lastRelay = 0;
        // Seated in a private room as one of its people (its creator, or with its code), not on one of
        // the seats its creator offered the bots: the room lives while one of these sits in it.
        bool invited = false;
    };
    struct Room {
        std::array<std::int16_t, protocol::kMaxPlayersPerRoom> seats;
        int players = 0;
    };
    bool AllowUnauthenticated(const Address& from);
    bool AllowNewSession(const Address& from);
    bool AllowRelay(Session& s);
    // A fresh session within the new-session budgets; -1 (counted, or answered IsFull) when refused.
    std::int16_t NewSession(const protocol::LoginRequest& request, const Address& from, bool registerDevice,
                            Outbox& out);
    void CompleteMove(std::int16_t id);
    void Reply(Outbox& out, const Address& to, protocol::MessageType type, protocol::Error error);
    Outgoing* Begin(Outbox& out, const Address& to);
    template <typename Request>
    bool DecodeRequest(const std::uint8_t* data, int size, Request& request);
    template <typename Message>
    void Send(Outbox& out, const Address& to, const Message& message, std::uint64_t& counter,
              std::uint16_t lane = 0);
    // The live session a token and id name when the datagram comes from its proven address (or
    // completes a move there); nullptr (counted, answered Expired within the budget) otherwise.
    Session* Authenticate(std::uint32_t token, std::int16_t id, protocol::MessageType type,
                          const Address& from, Outbox& out);
    // As Authenticate, for player messages: the session must be seated where the header says.
    // Within the session's relay budget.
    Session* AuthenticateSeated(const protocol::ClientHeader& header, protocol::MessageType type,
                                const Address& from, Outbox& out);
    void HandleLogin(const protocol::LoginRequest& request, const Address& from, Outbox& out);
    void HandleJoin(std::int16_t id, std::int16_t wanted, Outbox& out);
    void HandleRooms(const protocol::RoomsRequest& request, Outbox& out);
    // Private rooms (Core_Private.cpp).
    void HandleReserve(std::int16_t id, std::uint8_t bots, const Address& from, Outbox& out);
    void HandleJoinCode(std::int16_t id, const protocol::PrivateCode& code, const Address& from, Outbox& out);
    void HandlePrivateRooms(std::int16_t id, Outbox& out);
    // Whether an explicit Join may take a seat of private `room`: one its creator offered the bots.
    bool AdmitsBotSeat(int room) const;
    // Leaves the session's current room (if any) and sits in `room` as one of its people.
    void SeatInvited(std::int16_t id, int room, const char* event);
    // Closes private `room` once no invited player sits in it.
    void ClosePrivateIfDeserted(int room);
    template <typename Relay>
    void RelayTo(const Session& from, int index, const Relay& relay, Outbox& out);
    template <typename Relay>
    void RelayToOne(const Session& from, std::int8_t target, const Relay& relay, Outbox& out);
    bool Seat(std::int16_t id, int room);
    // When no seat is free: ends the session on the seat (in `room`, or any room for -1) that has
    // carried no game message for the longest, at least idle_seat_seconds, not `asker`'s own; the
    // room freed, or -1 when no seat is idle.
    // Within the asker's block's budget of reclaims.
    int ReclaimIdleSeat(int room, std::int16_t asker);
    void Unseat(std::int16_t id);
    void EndSession(std::int16_t id, const char* why);
    std::uint8_t FlagOf(const Session& s) const;
    std::uint32_t NewToken();
    void Log(const std::string& line) const;
    std::string Describe(std::int16_t id) const;

    Config config_;
    double now_ = 0;
    std::int64_t unixNow_ = 0;
    std::vector<Session> sessions_;
    std::vector<std::int16_t> freeIds_;
    std::unordered_map<std::string, std::int16_t> devices_;
    std::vector<Room> rooms_;
    PrivateRooms private_;
    RateLimiter addressReplies_;
    RateLimiter hostReplies_;
    RateLimiter hostSessions_;
    RateLimiter blockSessions_;
    RateLimiter blockReclaims_;
    RateLimiter allSessions_;
    int activeSessions_ = 0;
    Counters counters_;
    std::uint64_t tokenState_;
};

}  // namespace dorvek::realtime
