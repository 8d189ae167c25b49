#pragma once
// The realtime UDP protocol shared by the game's client stack and the realtime server: message types,
// targets, error codes, datagram sizes and the login checksum. docs/protocol.md describes the wire
// format in full; every number a peer must agree on is defined here once.

#include <cstddef>
#include <cstdint>

namespace dorvek::protocol {

// First byte of every datagram in either direction. 0 is no type (a free request slot; ignored).
enum class MessageType : std::uint8_t {
    None = 0,
    Ping = 1,
    Login = 10,
    Logout = 11,
    Rooms = 20,
    PrivateRooms = 21,  // the private rooms' players and bot wishes (for the bot host)
    Join = 30,
    Leave = 31,
    Reserve = 32,   // create a private room (with a bot count): its code and a seat in it
    JoinCode = 33,  // a seat in the private room a code names
    Unreliable = 40,
    Reliable = 41,
    Relied = 42,
};

// Whom an unreliable message goes to (the client API; the wire carries the target byte below).
enum class Target : std::uint8_t { All = 1, Other = 2, Player = 3 };

// Second byte of a server datagram when negative.
// TooMany: over a budget of private rooms or of code guesses (only the private-room requests get it).
enum class Error : std::int8_t { NoError = 0, Invalid = -1, Expired = -2, IsFull = -3, TooMany = -4 };

// Bit set in the flag byte of the Join and Ping replies.
enum class Flag : std::uint8_t { Nothing = 0, Master = 1 };

const char* MessageTypeName(MessageType type);
const char* ErrorName(Error error);
bool IsKnownMessageType(std::uint8_t value);

// Target byte of an Unreliable datagram: the addressed index for one player, or these two.
inline constexpr std::uint8_t kTargetAllByte = 0xFE;
inline constexpr std::uint8_t kTargetOtherByte = 0xFF;

inline constexpr std::uint16_t kDefaultServerPort = 36000;
inline constexpr std::uint16_t kClientMinPort = 31001;
inline constexpr std::uint16_t kClientMaxPort = 34999;

// Every datagram fits this; longer datagrams are not part of the protocol.
inline constexpr int kMaxDatagramSize = 512;
// Largest player-to-player payload, unreliable or reliable.
inline constexpr int kMaxPayloadSize = 235;
inline constexpr int kDeviceIdSize = 32;
inline constexpr int kMaxPlayersPerRoom = 16;
// A nickname's length in characters (Unicode code points), the one limit the nickname popup, the web
// server and every player receiving a name apply. At most 4 bytes a character, a longest name still
// fits a room payload (type byte, length byte, the name).
inline constexpr int kMinNicknameLength = 3;
inline constexpr int kMaxNicknameLength = 24;
static_assert(2 + 4 * kMaxNicknameLength <= kMaxPayloadSize && 4 * kMaxNicknameLength <= 255);
// Reliable senders and acknowledgers are tracked per index 0..63.
inline constexpr int kMaxReliableSenders = 64;

// Client to server: type, then token (u32), id (i16), room (i16), index (i8).
inline constexpr int kClientHeaderSize = 10;
inline constexpr int kClientHeaderRoomOffset = 7;
// Server to client: type, then sender index or error code (i8).
inline constexpr int kServerHeaderSize = 2;

inline constexpr int kPingRequestSize = 18;    // header + client time (i64)
inline constexpr int kLoginRequestSize = 37;   // type + device id + checksum (u32)
inline constexpr int kLogoutRequestSize = 14;  // header + checksum of bytes 0..9
inline constexpr int kRoomsRequestSize = 11;   // type, token, id, exclude-full (u8), first (i16), count (u8)
inline constexpr int kJoinRequestSize = 9;     // type, token, id, room wanted (i16; -1 = any)
inline constexpr int kLeaveRequestSize = 10;   // header
inline constexpr int kUnreliableHeaderSize = 12;    // header, target byte, payload length
inline constexpr int kReliableHeaderSize = 13;      // header, target index, ack number, payload length
inline constexpr int kReliedRequestSize = 12;       // header, acknowledged sender index, ack number
inline constexpr int kPrivateCodeSize = 6;          // a private room's code, ASCII (PrivateCode.h)
inline constexpr int kPrivateRoomsRequestSize = 7;  // type, token, id
inline constexpr int kReserveRequestSize = 8;       // type, token, id, bots wanted (u8)
inline constexpr int kJoinCodeRequestSize = 13;     // type, token, id, code

inline constexpr int kPingReplySize = 19;   // header, echoed client time (i64), server time (i64), flag
inline constexpr int kLoginReplySize = 15;  // header, token, id, room, index, checksum of bytes 0..10
inline constexpr int kLoginReplyChecksummed = 11;
inline constexpr int kJoinReplySize = 6;                // header, room (i16), index (i8), flag
inline constexpr int kReserveReplySize = 12;            // header, room, index, flag, code
inline constexpr int kPrivateRoomsReplyHeaderSize = 5;  // header, first room (i16), n, then n pairs
inline constexpr int kLeaveReplySize = 2;               // header only
inline constexpr int kRoomsReplyHeaderSize = 3;         // header, n, then n entries
inline constexpr int kUnreliableRelayHeaderSize = 3;    // type, sender, n
inline constexpr int kReliableRelayHeaderSize = 4;      // type, sender, ack, n
inline constexpr int kReliedRelaySize = 3;              // type, acknowledging index, ack

// The login checksum: sum over the bytes of (byte * multiplier + addend), wrapping modulo 2^32.
// Both constants are below 65536 and must be the same in the game and the server. These are the
// development values; deployments set their own through the game's settings and the server's config.
struct ChecksumKey {
    std::uint32_t multiplier;
    std::uint32_t addend;
};
inline constexpr ChecksumKey kDevelopmentChecksumKey{40503, 2531};

std::uint32_t ComputeChecksum(const std::uint8_t* bytes, std::size_t length, ChecksumKey key);

// Little-endian helpers for code that reads or writes datagrams in place.
inline std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::int16_t ReadI16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(ReadU16(p));
}
inline std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int64_t ReadI64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return static_cast<std::int64_t>(v);
}
inline void WriteU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void WriteI16(std::uint8_t* p, std::int16_t v) {
    WriteU16(p, static_cast<std::uint16_t>(v));
}
inline void WriteU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void WriteI64(std::uint8_t* p, std::int64_t value) {
    const auto v = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace dorvek::protocol
