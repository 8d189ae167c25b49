#pragma once
// Every realtime wire message, defined once: its type byte, its fields, how it is written and how it
// is read. The game's client stack and the realtime server both encode and decode through these, so
// the two can never disagree about a layout.
//
// Encode writes one datagram into `out` and returns its length (0 when `out` is too small or the
// message cannot be sent, such as a payload over the limit). Decode reads exactly the bytes of one
// received datagram: it checks the type byte and the length the message must have before it reads a
// field, so a datagram shorter than its header fails to decode and can never be filled in from the
// bytes of an earlier one. Payloads are decoded as views into the datagram (no copy).
//
// Checksummed messages (Login, its reply, Logout) carry the checksum as a field; Seal sets it and
// IsSealed checks it, both from the fields, so a caller never hashes raw bytes by hand.

#include <array>
#include <cstdint>
#include <span>

#include "server/common/PrivateCode.h"
#include "server/common/Protocol.h"

namespace dorvek::protocol {

using DeviceId = std::array<std::uint8_t, kDeviceIdSize>;
using Payload = std::span<const std::uint8_t>;
using Out = std::span<std::uint8_t>;
using Datagram = std::span<const std::uint8_t>;

// The type byte of a datagram (None for an empty one).
MessageType TypeOf(Datagram datagram);

// ---- Client to server ----

// The 10 bytes that open Ping, Logout, Leave and the player messages.
struct ClientHeader {
    std::uint32_t token = 0;
    std::int16_t id = -1;
    std::int16_t room = -1;
    std::int8_t index = -1;
};

struct LoginRequest {
    static constexpr MessageType kType = MessageType::Login;
    DeviceId device{};
    std::uint32_t checksum = 0;
};

struct LogoutRequest {
    static constexpr MessageType kType = MessageType::Logout;
    ClientHeader header;
    std::uint32_t checksum = 0;
};

struct PingRequest {
    static constexpr MessageType kType = MessageType::Ping;
    ClientHeader header;
    std::int64_t clientTime = 0;
};

// Rooms and Join carry only the token and id of the header.
struct RoomsRequest {
    static constexpr MessageType kType = MessageType::Rooms;
    std::uint32_t token = 0;
    std::int16_t id = -1;
    bool excludeFull = false;
    std::int16_t first = 0;
    std::uint8_t count = 0;
};

struct JoinRequest {
    static constexpr MessageType kType = MessageType::Join;
    std::uint32_t token = 0;
    std::int16_t id = -1;
    std::int16_t room = -1;  // -1: the server chooses
};

// Private rooms. Reserve makes one (and seats the asker in it); JoinCode seats the asker in the room its
// code names; PrivateRooms lists every private room's players and bot wish (what the bot host fills).
struct ReserveRequest {
    static constexpr MessageType kType = MessageType::Reserve;
    std::uint32_t token = 0;
    std::int16_t id = -1;
    std::uint8_t bots = 0;  // bots the creator wants in the room, 0..kMaxPlayersPerRoom - 1
};

struct JoinCodeRequest {
    static constexpr MessageType kType = MessageType::JoinCode;
    std::uint32_t token = 0;
    std::int16_t id = -1;
    PrivateCode code{};
};

struct PrivateRoomsRequest {
    static constexpr MessageType kType = MessageType::PrivateRooms;
    std::uint32_t token = 0;
    std::int16_t id = -1;
};

struct LeaveRequest {
    static constexpr MessageType kType = MessageType::Leave;
    ClientHeader header;
};

struct UnreliableRequest {
    static constexpr MessageType kType = MessageType::Unreliable;
    ClientHeader header;
    std::uint8_t target = kTargetOtherByte;  // kTargetAllByte, kTargetOtherByte or a player index
    Payload payload;
};

struct ReliableRequest {
    static constexpr MessageType kType = MessageType::Reliable;
    ClientHeader header;
    std::int8_t target = 0;
    std::uint8_t ack = 1;
    Payload payload;
};

struct ReliedRequest {
    static constexpr MessageType kType = MessageType::Relied;
    ClientHeader header;
    std::int8_t sender = 0;  // whose message is acknowledged
    std::uint8_t ack = 0;
};

// ---- Server to client ----

// The two bytes that open every server datagram: the type, then the sender index (0 or more) or an
// error code (negative).
struct ServerHeader {
    MessageType type = MessageType::None;
    std::int8_t senderOrError = 0;
    bool IsError() const { return senderOrError < 0; }
    Error GetError() const { return IsError() ? static_cast<Error>(senderOrError) : Error::NoError; }
};

// An answer of any type that carries nothing after the header: an error, or the Logout and Leave
// confirmations.
struct EmptyReply {
    MessageType type = MessageType::None;
    Error error = Error::NoError;
};

struct LoginReply {
    static constexpr MessageType kType = MessageType::Login;
    std::uint32_t token = 0;
    std::int16_t id = -1;
    std::int16_t room = -1;
    std::int8_t index = -1;
    std::uint32_t checksum = 0;
};

struct PingReply {
    static constexpr MessageType kType = MessageType::Ping;
    std::int64_t clientTime = 0;  // echoed
    std::int64_t serverTime = 0;  // Unix seconds
    std::uint8_t flag = 0;
};

struct RoomsReply {
    static constexpr MessageType kType = MessageType::Rooms;
    std::uint8_t count = 0;
    std::array<std::uint8_t, 255> players{};  // entry i: players in room (first + i)
};

struct JoinReply {
    static constexpr MessageType kType = MessageType::Join;
    std::int16_t room = -1;
    std::int8_t index = -1;
    std::uint8_t flag = 0;
};

struct ReserveReply {
    static constexpr MessageType kType = MessageType::Reserve;
    std::int16_t room = -1;
    std::int8_t index = -1;
    std::uint8_t flag = 0;
    PrivateCode code{};
};

// The JoinCode answer has the Join answer's layout under its own type.
struct JoinCodeReply {
    static constexpr MessageType kType = MessageType::JoinCode;
    std::int16_t room = -1;
    std::int8_t index = -1;
    std::uint8_t flag = 0;
};

struct PrivateRoomsReply {
    static constexpr MessageType kType = MessageType::PrivateRooms;
    std::int16_t first = 0;  // the room number of entry 0
    std::uint8_t count = 0;
    // Entry i, for room (first + i): players seated and bots its creator wants (0 for a closed room).
    std::array<std::uint8_t, 120> players{};
    std::array<std::uint8_t, 120> bots{};
};

struct UnreliableRelay {
    static constexpr MessageType kType = MessageType::Unreliable;
    std::int8_t sender = 0;
    Payload payload;
};

struct ReliableRelay {
    static constexpr MessageType kType = MessageType::Reliable;
    std::int8_t sender = 0;
    std::uint8_t ack = 0;
    Payload payload;
};

struct ReliedRelay {
    static constexpr MessageType kType = MessageType::Relied;
    std::int8_t sender = 0;  // the acknowledging player
    std::uint8_t ack = 0;
};

// ---- Encoding ----
int Encode(const LoginRequest& m, Out out);
int Encode(const LogoutRequest& m, Out out);
int Encode(const PingRequest& m, Out out);
int Encode(const RoomsRequest& m, Out out);
int Encode(const JoinRequest& m, Out out);
int Encode(const LeaveRequest& m, Out out);
int Encode(const ReserveRequest& m, Out out);
int Encode(const JoinCodeRequest& m, Out out);
int Encode(const PrivateRoomsRequest& m, Out out);
int Encode(const UnreliableRequest& m, Out out);
int Encode(const ReliableRequest& m, Out out);
int Encode(const ReliedRequest& m, Out out);

int Encode(const EmptyReply& m, Out out);
int Encode(const LoginReply& m, Out out);
int Encode(const PingReply& m, Out out);
int Encode(const RoomsReply& m, Out out);
int Encode(const JoinReply& m, Out out);
int Encode(const ReserveReply& m, Out out);
int Encode(const JoinCodeReply& m, Out out);
int Encode(const PrivateRoomsReply& m, Out out);
int Encode(const UnreliableRelay& m, Out out);
int Encode(const ReliableRelay& m, Out out);
int Encode(const ReliedRelay& m, Out out);

// ---- Decoding: false when the type or the length is not this message's ----
bool Decode(Datagram d, LoginRequest& m);
bool Decode(Datagram d, LogoutRequest& m);
bool Decode(Datagram d, PingRequest& m);
bool Decode(Datagram d, RoomsRequest& m);
bool Decode(Datagram d, JoinRequest& m);
bool Decode(Datagram d, LeaveRequest& m);
bool Decode(Datagram d, ReserveRequest& m);
bool Decode(Datagram d, JoinCodeRequest& m);
bool Decode(Datagram d, PrivateRoomsRequest& m);
bool Decode(Datagram d, UnreliableRequest& m);
bool Decode(Datagram d, ReliableRequest& m);
bool Decode(Datagram d, ReliedRequest& m);

// Any server datagram of two bytes or more; the body is decoded by type afterwards.
bool Decode(Datagram d, ServerHeader& m);
// Exactly two bytes.
bool Decode(Datagram d, EmptyReply& m);
bool Decode(Datagram d, LoginReply& m);
bool Decode(Datagram d, PingReply& m);
bool Decode(Datagram d, RoomsReply& m);
bool Decode(Datagram d, JoinReply& m);
bool Decode(Datagram d, ReserveReply& m);
bool Decode(Datagram d, JoinCodeReply& m);
bool Decode(Datagram d, PrivateRoomsReply& m);
bool Decode(Datagram d, UnreliableRelay& m);
bool Decode(Datagram d, ReliableRelay& m);
bool Decode(Datagram d, ReliedRelay& m);

// A server datagram a client may act on: an error (any type, two bytes or more: only the code counts)
// or a message that decodes as its type's. Anything else is dropped before it reaches a request.
bool IsWellFormedServerDatagram(Datagram d);

// ---- Checksums ----
std::uint32_t ChecksumOf(const LoginRequest& m, ChecksumKey key);
std::uint32_t ChecksumOf(const LogoutRequest& m, ChecksumKey key);
std::uint32_t ChecksumOf(const LoginReply& m, ChecksumKey key);

template <typename M>
M& Seal(M& m, ChecksumKey key) {
    m.checksum = ChecksumOf(m, key);
    return m;
}
template <typename M>
bool IsSealed(const M& m, ChecksumKey key) {
    return m.checksum == ChecksumOf(m, key);
}

}  // namespace dorvek::protocol
