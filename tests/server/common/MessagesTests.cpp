// The wire codec: every message's layout as docs/protocol.md gives it, round trips, exact-length
// decoding (every shorter or longer datagram fails, so nothing is read from bytes it did not bring),
// payload limits and the checksum seals.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "server/common/Messages.h"
#include "tests/support/RawPlayer.h"

namespace protocol = dorvek::protocol;
using Bytes = std::vector<std::uint8_t>;
using dorvek::test::Encoded;

namespace {

// Builds a sample of each message next to its expected bytes, written out by hand, and runs the
// codec over that table. Make compares the encoding at once and hides the message type behind a
// closure, so the tests can loop over unlike messages in one way. The layout test decodes each
// case whole, cut, lengthened and retyped; the server datagram test takes the cases whose names
// mark them as replies or relays. The other tests build their own messages for the payload limit,
// the seals and the reserve codes.
const std::uint8_t kPayload[] = {0xA1, 0xB2, 0xC3};
// No two header bytes are alike, so a swapped field or a wrong byte order shows: the token goes
// out as 1, 2, 3, 4, the id as 5, 6, the room as 7, 8 and the index as 9.
const protocol::ClientHeader kHeader{0x04030201u, 0x0605, 0x0807, 9};

// One case per message: its expected bytes, and whether a datagram decodes as it.
struct Case {
    // More than a label: the server datagram test picks its cases by finding "reply" or "relay" in
    // it, so a new case must be named to match its direction.
    std::string name;
    Bytes bytes;
    // False both when Decode refuses the datagram and when it accepts it but a field differs from
    // the sample.
    std::function<bool(protocol::Datagram)> decodes;
};

// The decode tests start from the handwritten bytes, not from Encode's output, so the same mistake
// in both directions cannot cancel itself out. A mismatch here does not stop the run; the case is
// still returned. Callers name M because it cannot be deduced from a braced initialiser or a
// lambda.
template <typename M>
Case Make(const std::string& name, const M& m, Bytes expected, std::function<bool(const M&)> same) {
    EXPECT_EQ(Encoded(m), expected) << name;
    return {name, expected, [same](protocol::Datagram d) {
                M back;
                return protocol::Decode(d, back) && same(back);
            }};
}

std::vector<Case> AllMessages() {
    const Bytes h = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};  // header after the type
    // Takes a by value, so h stays as it is for the next case. The type goes in front and b at the
    // end: with(42, h, {4, 200}) gives 42, then 1 to 9, then 4, 200, twelve bytes in all.
    auto with = [](std::uint8_t type, Bytes a, const Bytes& b = {}) {
        a.insert(a.begin(), type);
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto sameHeader = [](const protocol::ClientHeader& x) {
        return x.token == kHeader.token && x.id == kHeader.id && x.room == kHeader.room &&
               x.index == kHeader.index;
    };
    std::vector<Case> cases;

    protocol::LoginRequest login;
    // Each position holds its own index, so a device id copied with a shift or a gap would not
    // compare equal.
    for (int i = 0; i < protocol::kDeviceIdSize; ++i)
        login.device[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    // An arbitrary value, not a computed seal. The case expects Decode to accept it and hand it
    // back, so checking the sum is a separate step, IsSealed.
    login.checksum = 0xDDCCBBAAu;
    Bytes loginBytes = {10};
    for (int i = 0; i < protocol::kDeviceIdSize; ++i) loginBytes.push_back(static_cast<std::uint8_t>(i));
    loginBytes.insert(loginBytes.end(), {0xAA, 0xBB, 0xCC, 0xDD});
    cases.push_back(Make<protocol::LoginRequest>("login request", login, loginBytes, [=](const auto& m) {
        return m.device == login.device && m.checksum == login.checksum;
    }));
    cases.push_back(Make<protocol::LogoutRequest>(
        "logout request", {kHeader, 0x11223344u}, with(11, h, {0x44, 0x33, 0x22, 0x11}),
        [=](const auto& m) { return sameHeader(m.header) && m.checksum == 0x11223344u; }));
    // A client time of -1 is eight 0xFF bytes in two's complement and has to come back negative.
    cases.push_back(Make<protocol::PingRequest>(
        "ping request", {kHeader, -1}, with(1, h, Bytes(8, 0xFF)),
        [=](const auto& m) { return sameHeader(m.header) && m.clientTime == -1; }));
    // This request carries only the token and id of the header, so h cannot be used and the bytes
    // are spelled out. excludeFull takes one byte, 1 for true, ahead of the first room.
    cases.push_back(Make<protocol::RoomsRequest>("rooms request", {0x04030201u, 0x0605, true, 0x0807, 50},
                                                 {20, 1, 2, 3, 4, 5, 6, 1, 7, 8, 50}, [](const auto& m) {
                                                     return m.token == 0x04030201u && m.id == 0x0605 &&
                                                            m.excludeFull && m.first == 0x0807 &&
                                                            m.count == 50;
                                                 }));
    // Room -1 asks the server to choose. It goes out as FF FF and must be read back as signed, not
    // as 65535.
    cases.push_back(Make<protocol::JoinRequest>(
        "join request", {0x04030201u, 0x0605, -1}, {30, 1, 2, 3, 4, 5, 6, 0xFF, 0xFF},
        [](const auto& m) { return m.token == 0x04030201u && m.id == 0x0605 && m.room == -1; }));
    cases.push_back(Make<protocol::LeaveRequest>("leave request", {kHeader}, with(31, h),
                                                 [=](const auto& m) { return sameHeader(m.header); }));
    // A payload is preceded by one byte with its length, here 3. The length byte must agree with
    // what the datagram really holds, which is why cutting or extending it makes decoding fail.
    cases.push_back(Make<protocol::UnreliableRequest>(
        "unreliable request", {kHeader, 0xFE, kPayload}, with(40, h, {0xFE, 3, 0xA1, 0xB2, 0xC3}),
        [=](const auto& m) {
            return sameHeader(m.header) && m.target == 0xFE &&
                   Bytes(m.payload.begin(), m.payload.end()) == Bytes(kPayload, kPayload + 3);
        }));
    cases.push_back(Make<protocol::ReliableRequest>(
        "reliable request", {kHeader, 4, 200, kPayload}, with(41, h, {4, 200, 3, 0xA1, 0xB2, 0xC3}),
        [=](const auto& m) {
            return sameHeader(m.header) && m.target == 4 && m.ack == 200 && m.payload.size() == 3;
        }));
    // In the request, sender is the player whose reliable message is being acknowledged. In the
    // matching relay further down, it is the player who acknowledges.
    cases.push_back(Make<protocol::ReliedRequest>(
        "relied request", {kHeader, 4, 200}, with(42, h, {4, 200}),
        [=](const auto& m) { return sameHeader(m.header) && m.sender == 4 && m.ack == 200; }));

    // Expired is -2, so its byte is 0xFE. An error reply ends after the type and the code, with
    // none of the fields a normal rooms reply has.
    cases.push_back(Make<protocol::EmptyReply>(
        "expired reply", {protocol::MessageType::Rooms, protocol::Error::Expired}, {20, 0xFE},
        [](const auto& m) {
            return m.type == protocol::MessageType::Rooms && m.error == protocol::Error::Expired;
        }));
    cases.push_back(Make<protocol::LoginReply>(
        "login reply", {0x04030201u, 0x0605, 0x0807, 9, 0x11223344u},
        {10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x44, 0x33, 0x22, 0x11}, [](const auto& m) {
            return m.token == 0x04030201u && m.id == 0x0605 && m.room == 0x0807 && m.index == 9 &&
                   m.checksum == 0x11223344u;
        }));
    // Type, zero status, two little-endian 64-bit times and the flag: 1 + 1 + 8 + 8 + 1 = 19
    // bytes.
    Bytes pingReply = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1};
    cases.push_back(Make<protocol::PingReply>("ping reply", {1, 2, 1}, pingReply, [](const auto& m) {
        return m.clientTime == 1 && m.serverTime == 2 && m.flag == 1;
    }));
    protocol::RoomsReply rooms;
    // Only the first count entries are sent, one byte each. players[1] is left unset and expected
    // as 0, so the array has to start out zeroed.
    rooms.count = 3;
    rooms.players[0] = 16;
    rooms.players[2] = 5;
    cases.push_back(Make<protocol::RoomsReply>("rooms reply", rooms, {20, 0, 3, 16, 0, 5}, [](const auto& m) {
        return m.count == 3 && m.players[0] == 16 && m.players[1] == 0 && m.players[2] == 5;
    }));
    cases.push_back(
        Make<protocol::JoinReply>("join reply", {2, 15, 1}, {30, 0, 2, 0, 15, 1},
                                  [](const auto& m) { return m.room == 2 && m.index == 15 && m.flag == 1; }));
    // Relays have no status byte: the sender's index follows the type directly, where a reply has
    // its 0 or negative code.
    cases.push_back(Make<protocol::UnreliableRelay>(
        "unreliable relay", {6, kPayload}, {40, 6, 3, 0xA1, 0xB2, 0xC3},
        [](const auto& m) { return m.sender == 6 && m.payload.size() == 3 && m.payload[2] == 0xC3; }));
    cases.push_back(Make<protocol::ReliableRelay>(
        "reliable relay", {6, 9, kPayload}, {41, 6, 9, 3, 0xA1, 0xB2, 0xC3},
        [](const auto& m) { return m.sender == 6 && m.ack == 9 && m.payload.size() == 3; }));
    cases.push_back(Make<protocol::ReliedRelay>("relied relay", {6, 9}, {42, 6, 9},
                                                [](const auto& m) { return m.sender == 6 && m.ack == 9; }));

    // Private rooms.
    const protocol::PrivateCode code = {'K', '7', 'M', '2', 'Q', 'X'};
    const Bytes codeBytes = {'K', '7', 'M', '2', 'Q', 'X'};
    cases.push_back(Make<protocol::ReserveRequest>(
        "reserve request", {0x04030201u, 0x0605, 3}, {32, 1, 2, 3, 4, 5, 6, 3},
        [](const auto& m) { return m.token == 0x04030201u && m.id == 0x0605 && m.bots == 3; }));
    // The code has a fixed length of six characters, so no length byte goes before it.
    cases.push_back(Make<protocol::JoinCodeRequest>(
        "join code request", {0x04030201u, 0x0605, code}, with(33, {1, 2, 3, 4, 5, 6}, codeBytes),
        [=](const auto& m) { return m.token == 0x04030201u && m.id == 0x0605 && m.code == code; }));
    cases.push_back(Make<protocol::PrivateRoomsRequest>(
        "private rooms request", {0x04030201u, 0x0605}, {21, 1, 2, 3, 4, 5, 6},
        [](const auto& m) { return m.token == 0x04030201u && m.id == 0x0605; }));
    // The code must be drawn from the private code alphabet, or Decode would refuse this reply.
    cases.push_back(Make<protocol::ReserveReply>(
        "reserve reply", {64, 0, 1, code}, with(32, {0, 64, 0, 0, 1}, codeBytes),
        [=](const auto& m) { return m.room == 64 && m.index == 0 && m.flag == 1 && m.code == code; }));
    cases.push_back(Make<protocol::JoinCodeReply>(
        "join code reply", {65, 3, 0}, {33, 0, 65, 0, 3, 0},
        [](const auto& m) { return m.room == 65 && m.index == 3 && m.flag == 0; }));
    protocol::PrivateRoomsReply listing;
    listing.first = 64;
    listing.count = 2;
    // The two arrays are interleaved on the wire, players then bots for each room: 3, 2 and then
    // 16, 0.
    listing.players = {3, 16};
    listing.bots = {2, 0};
    cases.push_back(Make<protocol::PrivateRoomsReply>(
        "private rooms reply", listing, {21, 0, 64, 0, 2, 3, 2, 16, 0}, [](const auto& m) {
            return m.first == 64 && m.count == 2 && m.players[0] == 3 && m.bots[0] == 2 &&
                   m.players[1] == 16 && m.bots[1] == 0;
        }));
    return cases;
}

}  // namespace

TEST(Messages, EveryMessageHasItsDocumentedLayoutAndDecodesBackOnlyAtItsExactLength) {
    for (const Case& c : AllMessages()) {
        EXPECT_TRUE(c.decodes(c.bytes)) << c.name;
        // Every shorter datagram fails, read from an array whose tail still holds the whole message:
        // nothing past the datagram's own length may be taken.
        for (std::size_t n = 0; n < c.bytes.size(); ++n)
            EXPECT_FALSE(c.decodes(protocol::Datagram(c.bytes.data(), n))) << c.name << " cut to " << n;
        // A decoder that read its fields and ignored what follows would accept this extra byte.
        Bytes longer = c.bytes;
        longer.push_back(0);
        EXPECT_FALSE(c.decodes(longer)) << c.name << " one byte longer";
        Bytes otherType = c.bytes;
        // 99 is no message type, so a decoder that checked only the length would be caught here.
        otherType[0] = 99;
        EXPECT_FALSE(c.decodes(otherType)) << c.name << " with another type";
    }
}

TEST(Messages, ServerDatagramsAreWellFormedOnlyAsTheirTypeOrAsAnError) {
    for (const Case& c : AllMessages()) {
        // The server-to-client cases are the ones the client receives.
        const bool fromServer =
            c.name.find("reply") != std::string::npos || c.name.find("relay") != std::string::npos;
        // Requests share type numbers with replies but not layouts: a rooms request is 11 bytes
        // starting with 20, while the rooms reply here is 6.
        if (!fromServer) continue;
        EXPECT_TRUE(protocol::IsWellFormedServerDatagram(c.bytes)) << c.name;
        for (std::size_t n = 0; n < c.bytes.size(); ++n) {
            // A prefix can only pass when it is an error header (two bytes, negative code).
            const bool error = n >= 2 && static_cast<std::int8_t>(c.bytes[1]) < 0;
            // In a relay the second byte is the sender's index, 6 here, so its two-byte prefix
            // must not be taken for an error.
            EXPECT_EQ(protocol::IsWellFormedServerDatagram(protocol::Datagram(c.bytes.data(), n)), error)
                << c.name << " cut to " << n;
        }
    }
    const Bytes unknown = {99, 0, 1};
    EXPECT_FALSE(protocol::IsWellFormedServerDatagram(unknown));
}

// Encode returns the number of bytes written, and 0 means it refused. big is one byte over the
// payload limit and max exactly on it, so together they pin both sides of the boundary.
TEST(Messages, PayloadsOverTheLimitAndTooSmallBuffersEncodeNothing) {
    const Bytes big(protocol::kMaxPayloadSize + 1, 7);
    const Bytes max(protocol::kMaxPayloadSize, 7);
    std::uint8_t out[protocol::kMaxDatagramSize];
    EXPECT_EQ(protocol::Encode(protocol::UnreliableRequest{kHeader, 0xFF, big}, out), 0);
    EXPECT_EQ(protocol::Encode(protocol::ReliableRequest{kHeader, 1, 1, big}, out), 0);
    EXPECT_EQ(protocol::Encode(protocol::UnreliableRelay{1, big}, out), 0);
    EXPECT_EQ(protocol::Encode(protocol::ReliableRequest{kHeader, 1, 1, max}, out),
              protocol::kReliableHeaderSize + protocol::kMaxPayloadSize);
    // A buffer one byte short of the message writes nothing usable.
    EXPECT_EQ(protocol::Encode(protocol::PingRequest{kHeader, 1},
                               protocol::Out(out, protocol::kPingRequestSize - 1)),
              0);
}

// A seal covers the encoded bytes ahead of the checksum field, type included: 1 + 32 device bytes
// for the login, 1 + 9 header bytes for the logout, and type, status and nine more for the login
// reply. Seal has to come after the last change to a field.
TEST(Messages, SealsMatchTheChecksumOfTheEncodedBytes) {
    const protocol::ChecksumKey key = protocol::kDevelopmentChecksumKey;
    protocol::LoginRequest login;
    login.device.fill('d');
    protocol::Seal(login, key);
    const Bytes bytes = Encoded(login);
    EXPECT_EQ(login.checksum, protocol::ComputeChecksum(bytes.data(), 33, key));
    EXPECT_TRUE(protocol::IsSealed(login, key));
    EXPECT_FALSE(protocol::IsSealed(login, protocol::ChecksumKey{3, 4}));

    protocol::LogoutRequest logout{kHeader, 0};
    protocol::Seal(logout, key);
    EXPECT_EQ(logout.checksum, protocol::ComputeChecksum(Encoded(logout).data(), 10, key));

    protocol::LoginReply reply{7, 1, -1, -1, 0};
    protocol::Seal(reply, key);
    EXPECT_EQ(reply.checksum, protocol::ComputeChecksum(Encoded(reply).data(), 11, key));
    // Turns the token from 7 into 6, which lowers the sum by one multiplier, so the stored
    // checksum no longer fits.
    reply.token ^= 1;
    EXPECT_FALSE(protocol::IsSealed(reply, key));
}

TEST(Messages, AReserveReplyWithACodeNoOneCouldTypeIsNoAnswer) {
    // A code outside the alphabet (a look-alike, a control byte) could never be typed back: a client
    // takes such a reply for a broken one instead of showing it.
    for (const char bad : {'0', 'O', '1', 'I', 'L', 'a', '\0'}) {
        // Encode does not check the code, which lets the test put a bad one on the wire. Only the
        // last character is wrong.
        protocol::ReserveReply m{64, 0, 1, {'K', '7', 'M', '2', 'Q', bad}};
        std::uint8_t bytes[protocol::kMaxDatagramSize];
        const int n = protocol::Encode(m, bytes);
        // The length is right, so the refusals below can only come from the code.
        ASSERT_EQ(n, protocol::kReserveReplySize);
        protocol::ReserveReply back;
        EXPECT_FALSE(protocol::Decode(protocol::Datagram(bytes, static_cast<std::size_t>(n)), back))
            << int(bad);
        EXPECT_FALSE(
            protocol::IsWellFormedServerDatagram(protocol::Datagram(bytes, static_cast<std::size_t>(n))));
    }
}
