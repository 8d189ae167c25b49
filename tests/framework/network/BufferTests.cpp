// Wire buffers: every encoding byte for byte, the error rule at the array bounds, and no allocation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "tests/support/AllocationScope.h"

using Dorvek::Network::BufferError;
using Dorvek::Network::BufferReader;
using Dorvek::Network::BufferWriter;

namespace {

// Copies only the bytes counted by Length. Bytes() spans the whole array, so comparing it directly
// would take in the unused rest.
std::vector<std::uint8_t> Written(const BufferWriter& w) {
    return {w.Bytes().begin(), w.Bytes().begin() + w.Length()};
}

}  // namespace

// Pins the wire format byte by byte, since a round trip alone would not notice a change made to
// writer and reader alike. Note the quaternion: glm's constructor takes w first but the wire has
// it last, so quat(0.5, 1, -1, 0) at precision 100 is written as 100, -100, 0, 50.
TEST(BufferWriter, EncodesEachTypeLittleEndian) {
    struct Case {
        const char* name;
        // A plain function pointer, which is enough because the lambdas capture nothing.
        void (*append)(BufferWriter&);
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"byte", [](BufferWriter& w) { w.AppendByte(0xAB); }, {0xAB}},
        {"sbyte -1", [](BufferWriter& w) { w.AppendSbyte(-1); }, {0xFF}},
        {"sbyte -128", [](BufferWriter& w) { w.AppendSbyte(-128); }, {0x80}},
        {"short -2", [](BufferWriter& w) { w.AppendShort(-2); }, {0xFE, 0xFF}},
        {"short 0x1234", [](BufferWriter& w) { w.AppendShort(0x1234); }, {0x34, 0x12}},
        {"ushort 65535", [](BufferWriter& w) { w.AppendUshort(65535); }, {0xFF, 0xFF}},
        {"uint 1", [](BufferWriter& w) { w.AppendUint(1); }, {0x01, 0x00, 0x00, 0x00}},
        {"uint 0xDEADBEEF", [](BufferWriter& w) { w.AppendUint(0xDEADBEEF); }, {0xEF, 0xBE, 0xAD, 0xDE}},
        {"long -1", [](BufferWriter& w) { w.AppendLong(-1); }, std::vector<std::uint8_t>(8, 0xFF)},
        {"long 2^40+2", [](BufferWriter& w) { w.AppendLong((1LL << 40) + 2); }, {2, 0, 0, 0, 0, 1, 0, 0}},
        {"float 1.0", [](BufferWriter& w) { w.AppendFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"float -0.5", [](BufferWriter& w) { w.AppendFloat(-0.5f); }, {0x00, 0x00, 0x00, 0xBF}},
        {"empty string", [](BufferWriter& w) { w.AppendString(""); }, {0x00}},
        {"ascii string", [](BufferWriter& w) { w.AppendString("ab"); }, {0x02, 'a', 'b'}},
        // Persian letters are two UTF-8 bytes each: the count is of bytes, not characters.
        {"persian string",
         [](BufferWriter& w) { w.AppendString("\u0633\u0644\u0627\u0645"); },
         {0x08, 0xD8, 0xB3, 0xD9, 0x84, 0xD8, 0xA7, 0xD9, 0x85}},
        {"raw bytes",
         [](BufferWriter& w) {
             const std::uint8_t b[] = {9, 8, 7, 6};
             w.AppendBytes(b, 3);
         },
         {9, 8, 7}},
        {"array memory counts bytes",
         [](BufferWriter& w) {
             // The size is in bytes, not elements: 3 takes the first number whole and only the low
             // byte of the second, giving 02 01 04.
             const std::int16_t a[] = {0x0102, 0x0304};
             w.Append(a, 3);
         },
         {0x02, 0x01, 0x04}},
        {"vector ties to even",
         [](BufferWriter& w) {
             // Each component is multiplied by the precision and rounded, ties going to the even
             // number: 1.5 becomes 2, -2.5 becomes -2 (FE FF), and 0.00049 becomes 0.
             w.AppendVector3({1.5f, -2.5f, 0.00049f}, 1.0f);
         },
         {2, 0, 0xFE, 0xFF, 0, 0}},
        {"vector at the limit",
         [](BufferWriter& w) {
             // 10 * 3276.7 = 32767 is the largest value a signed 16-bit number holds, so 10 is the
             // limit of the range at this precision.
             w.AppendVector3({10.0f, 0.0f, -10.0f}, 3276.7f);
         },
         {0xFF, 0x7F, 0, 0, 0x01, 0x80}},
        {"quaternion x y z w",
         [](BufferWriter& w) { w.AppendQuaternion(glm::quat(0.5f, 1.0f, -1.0f, 0.0f), 100.0f); },
         {100, 0, 0x9C, 0xFF, 0, 0, 50, 0}},
    };
    for (const Case& c : cases) {
        BufferWriter w(64);
        c.append(w);
        EXPECT_EQ(Written(w), c.bytes) << c.name;
    }
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Nothing is clamped: 65537 is
// 0x10001 and keeps only 1, and 32768 is 0x8000, which reads as -32768. NaN gives 0.
TEST(BufferWriter, QuantisationRoundsHalfToEvenAndKeepsLow16Bits) {
    struct Case {
        float value, precision;
        std::int16_t expected;
    };
    const Case cases[] = {
        {2.5f, 1, 2},
        {3.5f, 1, 4},
        {-2.5f, 1, -2},
        {-3.5f, 1, -4},
        {0.4999f, 1, 0},
        {1.0f, 32.767f, 33},
        {1000.0f, 32.767f, 32767},
        {-1000.0f, 32.767f, -32767},
        // Beyond the 16-bit range only the low bits survive, as peers decode them.
        {32768.0f, 1, -32768},
        {65537.0f, 1, 1},
        {NAN, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BufferWriter::Quantize(c.value, c.precision), c.expected)
            << c.value << " * " << c.precision;
}

TEST(BufferWriter, ChainsAndResetKeepsOldBytes) {
    BufferWriter w(8);
    // The writer holds 01 02 03 04 after this, so index 1 is the low byte of 0x0302. Reset only
    // sets the length to 0, and the old bytes stay until they are written over.
    w.Reset().AppendByte(1).AppendShort(0x0302).AppendByte(4);
    EXPECT_EQ(w.Length(), 4);
    EXPECT_EQ(w.Capacity(), 8);
    EXPECT_EQ(w.Bytes().size(), 8u);
    w.Reset();
    EXPECT_EQ(w.Length(), 0);
    EXPECT_EQ(w.Bytes()[1], 2);  // still there, no longer counted
    w.AppendByte(9);
    EXPECT_EQ(w.Bytes()[0], 9);
    EXPECT_EQ(w.Bytes()[1], 2);
}

TEST(BufferWriter, AppendPastCapacityRaisesAndAdvancesNothing) {
    struct Case {
        const char* name;
        void (*append)(BufferWriter&);
    };
    // Each case needs more than the one byte that is left. Even the string "a" takes two, its
    // count and its letter.
    const Case cases[] = {
        {"short", [](BufferWriter& w) { w.AppendShort(1); }},
        {"uint", [](BufferWriter& w) { w.AppendUint(1); }},
        {"long", [](BufferWriter& w) { w.AppendLong(1); }},
        {"float", [](BufferWriter& w) { w.AppendFloat(1); }},
        {"string", [](BufferWriter& w) { w.AppendString("a"); }},
        {"vector",
         [](BufferWriter& w) {
             w.AppendVector3({1, 2, 3}, 1);
         }},
        {"quaternion",
         [](BufferWriter& w) {
             w.AppendQuaternion({1, 0, 0, 0}, 1);
         }},
        {"bytes",
         [](BufferWriter& w) {
             const std::uint8_t b[4] = {};
             w.AppendBytes(b, 4);
         }},
        {"bytes beyond the source",
         [](BufferWriter& w) {
             const std::uint8_t b[1] = {};
             w.AppendBytes(b, 2);
         }},
    };
    for (const Case& c : cases) {
        BufferWriter w(3);
        w.AppendByte(0x11).AppendByte(0x22);
        // The whole array is compared, including the free third byte. An append that wrote its
        // first byte before it found there was no room would fail here even with the length
        // unchanged.
        std::array<std::uint8_t, 3> before;
        std::copy(w.Bytes().begin(), w.Bytes().end(), before.begin());
        EXPECT_THROW(c.append(w), BufferError) << c.name;
        EXPECT_EQ(w.Length(), 2) << c.name;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), w.Bytes().begin())) << c.name;
    }
}

// The count is a single byte, so a string is cut to at most 255 bytes, and further back if that
// would split a character.
TEST(BufferWriter, LongStringIsCutAt255BytesOnACharacterBoundary) {
    const std::string persian = "\xD8\xB3";   // one two-byte letter
    const std::string euro = "\xE2\x82\xAC";  // one three-byte sign
    struct Case {
        const char* name;
        std::string text;
        // Bytes expected to remain. For 253 letters and a three-byte sign, the sign would end at
        // 256, so it is dropped whole and 253 are left.
        int kept;
    };
    const Case cases[] = {
        {"ascii 255", std::string(255, 'x'), 255},
        {"ascii 300", std::string(300, 'x'), 255},
        {"ascii 256", std::string(256, 'x'), 255},
        {"two-byte letters split at 255",
         [&] {
             std::string t;
             // 150 letters make 300 bytes. The limit of 255 falls inside the 128th letter, so 127
             // letters or 254 bytes are kept.
             for (int i = 0; i < 150; ++i) t += persian;
             return t;
         }(),
         254},
        {"three-byte sign ends at 255", std::string(252, 'x') + euro + "y", 255},
        {"three-byte sign split at 255", std::string(253, 'x') + euro, 253},
        {"three-byte sign split after its lead", std::string(254, 'x') + euro, 254},
    };
    for (const Case& c : cases) {
        BufferWriter w(512);
        w.AppendString(c.text);
        EXPECT_EQ(w.Bytes()[0], c.kept) << c.name;
        // The one extra byte is the count in front of the text.
        EXPECT_EQ(w.Length(), c.kept + 1) << c.name;
        BufferReader r;
        r.Reset(w.Bytes());
        EXPECT_EQ(r.ReadString(), c.text.substr(0, static_cast<std::size_t>(c.kept))) << c.name;
    }
}

// The wire carries no type marks, so the reads have to follow the writes in the same order and
// with the same precision; one read out of place would shift all that come after it.
TEST(BufferReader, ReadsBackEveryEncoding) {
    BufferWriter w(128);
    const std::uint8_t raw[] = {5, 6, 7};
    const std::uint32_t words[] = {0x01020304u, 0x05060708u};
    w.AppendByte(200)
        .AppendSbyte(-100)
        .AppendShort(-30000)
        .AppendUshort(60000)
        .AppendFloat(3.25f)
        .AppendUint(4000000000u)
        .AppendLong(-1234567890123LL)
        .AppendBytes(raw, 3)
        .Append(words, 8)
        .AppendString("\u0633\u0644\u0627\u0645 x")
        .AppendVector3({10.0f, -5.0f, 0.25f}, 3276.7f)
        .AppendQuaternion(glm::quat(1.0f, 0.0f, -0.5f, 0.25f), 3276.7f);

    BufferReader r;
    r.Reset(w.Bytes());
    EXPECT_EQ(r.ReadByte(), 200);
    EXPECT_EQ(r.ReadSbyte(), -100);
    EXPECT_EQ(r.ReadShort(), -30000);
    EXPECT_EQ(r.ReadUshort(), 60000);
    EXPECT_EQ(r.ReadFloat(), 3.25f);
    EXPECT_EQ(r.ReadUint(), 4000000000u);
    EXPECT_EQ(r.ReadLong(), -1234567890123LL);
    std::uint8_t rawBack[4] = {};
    r.ReadBytes(rawBack, 3);
    EXPECT_EQ(rawBack[2], 7);
    std::uint32_t wordsBack[2] = {};
    // The size is in bytes here as well: 8 covers both 32-bit words.
    r.Read(wordsBack, 8);
    EXPECT_EQ(wordsBack[1], 0x05060708u);
    EXPECT_EQ(r.ReadString(), "\u0633\u0644\u0627\u0645 x");
    // At precision 3276.7, rounding is off by at most 0.5/3276.7, about 0.00015, which is within
    // 1e-3. 10.0 lands on the whole number 32767, hence its tighter tolerance.
    const glm::vec3 v = r.ReadVector3(3276.7f);
    EXPECT_NEAR(v.x, 10.0f, 1e-5f);
    EXPECT_NEAR(v.y, -5.0f, 1e-3f);
    EXPECT_NEAR(v.z, 0.25f, 1e-3f);
    const glm::quat q = r.ReadQuaternion(3276.7f);
    EXPECT_NEAR(q.w, 1.0f, 1e-3f);
    EXPECT_NEAR(q.y, -0.5f, 1e-3f);
    EXPECT_NEAR(q.z, 0.25f, 1e-3f);
    // Every written byte has been read, with none left over.
    EXPECT_EQ(r.Posision(), w.Length());
}

TEST(BufferReader, EmptyStringAndMalformedUtf8) {
    // A string of length 0 is followed by one of 3 bytes: 'a', then 0xC3, which starts a two-byte
    // character, then 0x28, which is "(" and cannot continue it. The "(" is therefore kept as a
    // character of its own.
    const std::uint8_t bytes[] = {0x00, 0x03, 'a', 0xC3, 0x28};
    BufferReader r;
    r.Reset(bytes);
    EXPECT_EQ(r.ReadString(), "");
    EXPECT_EQ(r.Posision(), 1);
    // A lone lead byte becomes one replacement character; the text is still advanced past whole.
    EXPECT_EQ(r.ReadString(), "a\xEF\xBF\xBD(");
    // One byte for the empty string, one for the second count and three for its text. The position
    // follows the bytes on the wire, not the longer decoded text.
    EXPECT_EQ(r.Posision(), 5);
}

TEST(BufferReader, ReadPastTheArrayRaisesAndAdvancesNothing) {
    struct Case {
        const char* name;
        void (*read)(BufferReader&);
    };
    const Case cases[] = {
        {"short", [](BufferReader& r) { r.ReadShort(); }},
        {"uint", [](BufferReader& r) { r.ReadUint(); }},
        {"long", [](BufferReader& r) { r.ReadLong(); }},
        {"float", [](BufferReader& r) { r.ReadFloat(); }},
        {"vector", [](BufferReader& r) { r.ReadVector3(1); }},
        {"quaternion", [](BufferReader& r) { r.ReadQuaternion(1); }},
        {"bytes",
         [](BufferReader& r) {
             std::uint8_t b[8];
             r.ReadBytes(b, 4);
         }},
        {"bytes beyond the destination",
         [](BufferReader& r) {
             std::uint8_t b[1];
             r.ReadBytes(b, 2);
         }},
        {"string body", [](BufferReader& r) { r.ReadString(); }},
        {"advance", [](BufferReader& r) { r.Advance(4); }},
    };
    // Two bytes: the first read takes one, leaving one; the string's length byte claims 9.
    const std::uint8_t bytes[] = {0x01, 0x09};
    for (const Case& c : cases) {
        BufferReader r;
        r.Reset(bytes);
        r.ReadByte();
        EXPECT_THROW(c.read(r), BufferError) << c.name;
        // The position stays at 1 for the string too, so its count byte is given back when the
        // body turns out to be too long.
        EXPECT_EQ(r.Posision(), 1) << c.name;
    }
    // A reader that was never given an array has nothing to read and raises the same error.
    BufferReader none;
    EXPECT_THROW(none.ReadByte(), BufferError);
}

TEST(BufferReader, ReadsAttachedArrayInPlaceAndOwnArrayOnce) {
    std::array<std::uint8_t, 4> bytes{1, 0, 0, 0};
    BufferReader r;
    // Attaches the array without copying it, so the array has to outlive the reading.
    r.Reset(bytes);
    bytes[0] = 7;  // a later change to the caller's array is seen
    EXPECT_EQ(r.ReadUint(), 7u);
    // Reset without an argument keeps the array and goes back to its start.
    EXPECT_EQ(r.Reset().Posision(), 0);

    // Built with a size, the reader has its own array, and OwnBytes gives access to the same
    // memory that is read from.
    BufferReader own(512);
    EXPECT_EQ(own.Bytes().size(), 512u);
    EXPECT_EQ(own.OwnBytes().data(), own.Bytes().data());
    own.Advance(10);
    EXPECT_EQ(own.Posision(), 10);
}

TEST(Buffers, AppendAndReadAllocateNothing) {
    // The buffers are made before the counting begins, because only appending and reading have to
    // be free of allocations.
    BufferWriter w(512);
    BufferReader r;
    const std::uint8_t raw[16] = {};
    std::uint8_t rawBack[16];
    // Declared outside the block so that the count is taken first and the check, which may
    // allocate itself, runs after the scope has ended.
    long long allocations;
    {
        dorvek::test::AllocationScope scope;
        for (int i = 0; i < 100; ++i) {
            w.Reset()
                .AppendByte(1)
                .AppendSbyte(-1)
                .AppendShort(-2)
                .AppendUshort(3)
                .AppendFloat(4)
                .AppendUint(5)
                .AppendLong(6)
                .AppendBytes(raw, 16)
                .Append(raw, 16)
                .AppendString("player name")
                .AppendVector3({1, 2, 3}, 32.767f)
                .AppendQuaternion({1, 0, 0, 0}, 3276.7f);
            r.Reset(w.Bytes());
            r.ReadByte();
            r.ReadSbyte();
            r.ReadShort();
            r.ReadUshort();
            r.ReadFloat();
            r.ReadUint();
            r.ReadLong();
            r.ReadBytes(rawBack, 16).Read(rawBack, 16);
            // The 12 bytes are the count and the 11 letters of "player name", so this number has
            // to change along with that text.
            r.Advance(12);  // the string, which alone would allocate its text
            r.ReadVector3(32.767f);
            r.ReadQuaternion(3276.7f);
        }
        allocations = scope.Count();
    }
    EXPECT_EQ(allocations, 0);
}
