// The shared protocol: the checksum rule (with wrap-around) and the little-endian helpers.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "server/common/Protocol.h"

namespace protocol = dorvek::protocol;

// Pins the checksum to fixed sums, then checks the integer helpers and the set of known message
// types. Client and server must compute the same values, so a changed expectation here means a
// changed protocol.
TEST(Protocol, ChecksumIsTheWrappingSumOfBytesTimesMultiplierPlusAddend) {
    std::vector<std::uint8_t> counting(33);
    std::iota(counting.begin(), counting.end(), 0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t expected;
    };
    // Each byte adds itself times 40503, plus 2531. Two 0xFF give 2 * (10328265 + 2531) =
    // 20661592; a thousand give 10330796000, which less 2 * 2^32 is 1740861408.
    const Case cases[] = {
        {"empty", {}, 0},
        {"one zero byte counts the addend", {0}, 2531},
        {"one", {1}, 40503 + 2531},
        {"two 0xFF", {255, 255}, 20661592},
        {"wraps modulo 2^32", std::vector<std::uint8_t>(1000, 255), 1740861408},
        {"0..32 (a login body)", counting, 21469107},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            protocol::ComputeChecksum(c.bytes.data(), c.bytes.size(), protocol::kDevelopmentChecksumKey),
            c.expected)
            << c.name;
    // Another key gives another sum: deployments set their own constants.
    const std::uint8_t one[] = {1};
    EXPECT_EQ(protocol::ComputeChecksum(one, 1, {3, 4}), 7u);
    // With both constants under 65536, one byte adds at most 256 * 65535 = 16776960, so only the
    // running sum can wrap.
    EXPECT_LT(protocol::kDevelopmentChecksumKey.multiplier, 65536u);
    EXPECT_LT(protocol::kDevelopmentChecksumKey.addend, 65536u);
}

TEST(Protocol, LittleEndianHelpersRoundTrip) {
    std::uint8_t b[8];
    protocol::WriteI16(b, -2);
    EXPECT_EQ(b[0], 0xFE);
    EXPECT_EQ(b[1], 0xFF);
    EXPECT_EQ(protocol::ReadI16(b), -2);
    protocol::WriteU32(b, 0xA1B2C3D4);
    EXPECT_EQ(b[0], 0xD4);
    EXPECT_EQ(protocol::ReadU32(b), 0xA1B2C3D4u);
    protocol::WriteI64(b, -1234567890123LL);
    EXPECT_EQ(protocol::ReadI64(b), -1234567890123LL);
}

TEST(Protocol, NamesAndKnownTypes) {
    EXPECT_STREQ(protocol::MessageTypeName(protocol::MessageType::Relied), "Relied");
    EXPECT_STREQ(protocol::ErrorName(protocol::Error::Expired), "Expired");
    // Tries each possible byte, so adding a message type means extending this list too.
    for (int v = 0; v < 256; ++v) {
        const bool known = v == 1 || v == 10 || v == 11 || v == 20 || v == 21 || v == 30 || v == 31 ||
                           v == 32 || v == 33 || v == 40 || v == 41 || v == 42;
        EXPECT_EQ(protocol::IsKnownMessageType(static_cast<std::uint8_t>(v)), known) << v;
    }
}
