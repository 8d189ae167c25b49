// Room payloads: each byte form as laid out on the wire, and the check every received payload passes
// (a table of bad inputs, each dropped with its reason).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/localization/BadWordsFinder.h"
#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "game/online/RoomPayloads.h"
#include "game/records/CarModel.h"
#include "game/records/PlayerStats.h"
#include "game/session/PlayerMeta.h"

namespace game {
namespace {

using Dorvek::Network::BufferReader;
using Dorvek::Network::BufferWriter;
namespace P = RoomPayloads;

// Copies only the first Length() bytes, the part written so far. The result is a separate vector,
// so a test can keep it and reuse the writer for the next payload.
std::vector<std::uint8_t> Bytes(const BufferWriter& w) {
    return {w.Bytes().begin(), w.Bytes().begin() + w.Length()};
}

// Accepts categories 0 to 3 with ids 0 to 5, so {20, 2, 5} passes on the last id and {20, 9, 1}
// fails on its category.
bool ChatTable(std::uint8_t category, std::uint8_t id) {
    return category <= 3 && id <= 5;
}

// Returns the payload's type when it is accepted and nullopt when it is refused. The reason
// reaches the caller only if a string is passed for it.
std::optional<RadioMessageType> Check(const std::vector<std::uint8_t>& payload, std::string* why = nullptr) {
    std::string reason;
    P::Checks checks = P::GameChecks();
    // Only the chat lookup is replaced, so the result for a chat line does not hang on which
    // localization table is loaded. The other checks stay as GameChecks gives them.
    checks.chatExists = &ChatTable;
    auto type = P::Validate(payload, checks, reason);
    if (why) *why = reason;
    return type;
}

// Builds a motion payload through the real writer. The values must be ones the writer accepts,
// since a refusal here fails the calling test.
std::vector<std::uint8_t> InPlaying(glm::vec3 position, glm::quat rotation, glm::vec3 velocity,
                                    std::uint8_t inputs = 0) {
    BufferWriter w(64);
    P::Motion m;
    m.inputs = inputs;
    m.position = position;
    m.rotation = rotation;
    m.velocity = velocity;
    EXPECT_TRUE(P::WriteInPlaying(w, m));
    return Bytes(w);
}

// The word list outlives a single test. Resetting it on both sides keeps the "badword" entry of
// one test from changing which names another accepts.
class RoomPayloadsTest : public ::testing::Test {
  protected:
    void SetUp() override { Dorvek::Localization::BadWordsFinder::ResetForTests(); }
    void TearDown() override { Dorvek::Localization::BadWordsFinder::ResetForTests(); }
};

TEST_F(RoomPayloadsTest, ByteFormsAsOnTheWire) {
    BufferWriter w(256);
    PlayerMeta meta;
    meta.name = "\xD8\xB9\xD9\x84\xDB\x8C";  // three Persian letters, six bytes
    P::WriteMeta(w, RadioMessageType::Welcome, meta);
    // The second byte counts bytes, not characters: three letters of two bytes give 6.
    EXPECT_EQ(Bytes(w), (std::vector<std::uint8_t>{1, 6, 0xD8, 0xB9, 0xD9, 0x84, 0xDB, 0x8C}));
    EXPECT_EQ(Check(Bytes(w)), RadioMessageType::Welcome);

    PlayerStats stats;
    stats.mission = MissionType::Drift;
    stats.score = 1.5f;
    // The same writer is used again without a reset: a payload starts over at offset 0, so the
    // name written before leaves nothing in front of it or behind it.
    P::WriteStats(w, stats);
    // Type 3, mission 7, then the score as a little-endian float: 1.5 is 0x3FC00000, sent as 00 00
    // C0 3F.
    EXPECT_EQ(Bytes(w), (std::vector<std::uint8_t>{3, 7, 0, 0, 0xC0, 0x3F}));
    EXPECT_EQ(Check(Bytes(w)), RadioMessageType::Stats);

    CarModel model;
    model.id = 2;
    P::WriteCarModel(w, RadioMessageType::InGarage, model);
    ASSERT_EQ(w.Length(), P::kCarModelSize);
    EXPECT_EQ(w.Bytes()[0], 11);
    EXPECT_EQ(w.Bytes()[1], 2);
    EXPECT_EQ(Check(Bytes(w)), RadioMessageType::InGarage);

    P::WriteChat(w, 2, 5);
    EXPECT_EQ(Bytes(w), (std::vector<std::uint8_t>{20, 2, 5}));
    EXPECT_EQ(Check(Bytes(w)), RadioMessageType::ChatId);

    // Motion: 23 bytes; the quantisation edge values of the wire format.
    auto motion = InPlaying({1000, -1000, 0}, glm::quat(1, 0, 0, 0), {400, 0, -400},
                            P::InputFlags(1, 0, 0, 0, -0.02f, 1));
    // The offsets used below follow from this size: type at 0, inputs at 1, three position shorts
    // from 3, four rotation shorts from 9 and three velocity shorts from 17, which end at 23.
    ASSERT_EQ(motion.size(), static_cast<std::size_t>(P::kInPlayingSize));
    EXPECT_EQ(motion[0], 12);
    // A steer of -0.02 already sets the left flag, while the -0.005 tried further down sets none,
    // so small stick noise is not sent as steering.
    EXPECT_EQ(motion[1], P::Throttle | P::Steer_Left | P::Direction_Forward);
    // Position 1000 maps to 32767, low byte first, which makes one step about 0.03.
    EXPECT_EQ(motion[3] | (motion[4] << 8), 32767);
    // The two bytes join to 32769 as a plain int; the cast to 16 bits brings back the sign.
    EXPECT_EQ(static_cast<std::int16_t>(motion[5] | (motion[6] << 8)), -32767);
    // Velocity has its own scale: 400 fills the range here, where position needs 1000.
    EXPECT_EQ(motion[17] | (motion[18] << 8), 32767);
    EXPECT_EQ(Check(motion), RadioMessageType::InPlaying);
    BufferReader r;
    r.Reset(motion);
    // ReadInPlaying expects the reader to stand just after the type byte.
    r.Advance(1);
    const P::Motion read = P::ReadInPlaying(r);
    // The end values fall on whole steps, so the tolerance can be tighter than one step.
    EXPECT_NEAR(read.position.x, 1000.0f, 0.01f);
    EXPECT_NEAR(read.position.y, -1000.0f, 0.01f);
    EXPECT_NEAR(read.velocity.x, 400.0f, 0.01f);
    EXPECT_NEAR(read.rotation.w, 1.0f, 0.001f);

    EXPECT_EQ(P::InputFlags(0, 0, 0, 0, -0.005f, 0), 0);
    EXPECT_EQ(P::ClutchByte(0.5f), 128);  // 127.5 rounds to the even 128
    // Values above 1 are held at 255 instead of wrapping round in the byte.
    EXPECT_EQ(P::ClutchByte(2.0f), 255);
    // NaN needs its own answer, because converting it to an integer is undefined in C++.
    EXPECT_EQ(P::ClutchByte(NAN), 0);
}

TEST_F(RoomPayloadsTest, OurOwnUnrepresentableMotionIsNotSent) {
    BufferWriter w(64);
    // One value just over the limit, one NaN and one infinity, on different axes. NaN makes every
    // ordered comparison false, so a check that only asks whether a value is too large would let
    // it through.
    for (const glm::vec3 position :
         {glm::vec3(1000.1f, 0, 0), glm::vec3(0, NAN, 0), glm::vec3(0, 0, -INFINITY)}) {
        P::Motion m;
        m.position = position;
        EXPECT_FALSE(P::WriteInPlaying(w, m));
        // A refused motion leaves the writer empty, with no half-written payload that could still
        // be sent.
        EXPECT_EQ(w.Length(), 0);
    }
    P::Motion fast;
    fast.velocity = {0, 401, 0};
    EXPECT_FALSE(P::WriteInPlaying(w, fast));
}

// The pieces are letters of several bytes, which the count-and-char constructor of std::string
// cannot repeat.
std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST_F(RoomPayloadsTest, EveryBadPayloadIsRefusedWithItsReason) {
    Dorvek::Localization::BadWordsFinder::Initialize({"badword"});
    auto name = [](std::string text, std::uint8_t type = 2) {
        std::vector<std::uint8_t> p{type, static_cast<std::uint8_t>(text.size())};
        p.insert(p.end(), text.begin(), text.end());
        return p;
    };
    // WriteCarModel encodes ids and levels without judging them, unlike WriteInPlaying, so the
    // real writer can produce the bad payloads here.
    auto carModel = [](std::int8_t id, std::uint8_t level = 0, std::uint8_t wheel = 0) {
        BufferWriter w(64);
        CarModel m;
        m.id = id;
        m.upgrades.acceleration = level;
        m.customization.wheelId = wheel;
        P::WriteCarModel(w, RadioMessageType::CarModel, m);
        return Bytes(w);
    };
    // Overwrites one little-endian short. The payload is taken by value, so the shared motion
    // stays intact for the other cases.
    auto withShort = [](std::vector<std::uint8_t> p, int offset, std::int16_t value) {
        p[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value & 0xFF);
        p[static_cast<std::size_t>(offset + 1)] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        return p;
    };
    const auto motion = InPlaying({1, 2, 3}, glm::quat(1, 0, 0, 0), {4, 5, 6});
    auto shortened = [](std::vector<std::uint8_t> p) {
        p.pop_back();
        return p;
    };
    auto lengthened = [](std::vector<std::uint8_t> p) {
        p.push_back(0);
        return p;
    };
    // The last four bytes are 0x7FC00000, a quiet NaN. Mission 1 is below the refused 18, so the
    // score is what gets this payload dropped.
    std::vector<std::uint8_t> nanScore{3, 1, 0, 0, 0xC0, 0x7F};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> payload;
        const char* reason;
    };
    // The reason is only a fragment of the full message. For names the expected size is 2 plus the
    // length byte: {2, 10, 'a', 'b'} should have 12 bytes, and {2, 1, 'a', 'b'} should have 3.
    const Case cases[] = {
        {"empty", {}, "empty payload"},
        {"unknown type", {99, 1, 2}, "unknown payload type 99"},
        {"null type", {0}, "unknown payload type 0"},
        {"name length byte beyond the payload", {2, 10, 'a', 'b'}, "instead of 12"},
        {"name shorter than its payload", {2, 1, 'a', 'b'}, "instead of 3"},
        {"name without length byte", {1}, "instead of 2"},
        {"empty name", name(""), "empty name"},
        {"name too long", name(std::string(25, 'x')), "longer than 24 characters"},
        {"name too long in another script", name(Repeat("\xE6\x9D\x8E", 25)), "longer than 24 characters"},
        {"name not UTF-8", name("a\xC3"), "not valid UTF-8"},
        {"name with a control character", name("a\nb"), "control character"},
        {"name with a bad word", name("my badword car", 1), "bad word"},
        {"stats short", {3, 1, 0, 0}, "instead of 6"},
        {"stats unknown mission", {3, 18, 0, 0, 0, 0}, "unknown mission 18"},
        {"stats score not finite", nanScore, "not finite"},
        {"car model short", shortened(carModel(1)), "instead of 19"},
        {"car id beyond the catalogue", carModel(40), "car id 40 does not exist"},
        {"car id negative", carModel(-5), "car id -5 does not exist"},
        {"upgrade level too high", carModel(1, 200), "upgrade level 200"},
        {"wheel beyond the catalogue", carModel(1, 0, 250), "wheel id 250"},
        {"motion short", shortened(motion), "instead of 23"},
        {"motion long", lengthened(motion), "instead of 23"},
        {"motion steering both ways",
         [&] {
             // Byte 1 holds the input flags. Either flag alone is legal; the pair contradicts
             // itself.
             auto p = motion;
             p[1] = P::Steer_Left | P::Steer_Right;
             return p;
         }(),
         "steering both ways"},
        {"motion both directions",
         [&] {
             auto p = motion;
             p[1] = P::Direction_Forward | P::Direction_Backward;
             return p;
         }(),
         "moving both ways"},
        {"position at -32768", withShort(motion, 3, -32768), "quantisation range"},
        {"velocity at -32768", withShort(motion, 21, -32768), "quantisation range"},
        {"rotation all zero",
         [&] {
             auto p = motion;
             // Bytes 9 to 16 are the four rotation shorts. With all of them zero the quaternion
             // has length 0 and describes no rotation.
             std::fill(p.begin() + 9, p.begin() + 17, 0);
             return p;
         }(),
         "not a unit quaternion"},
        {"rotation twice too long", withShort(motion, 15, 32767), "not a unit quaternion"},
        {"chat line outside the table", {20, 9, 1}, "chat line 9_1 does not exist"},
        {"chat short", {20, 1}, "instead of 3"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(Check(c.payload, &why).has_value()) << c.name;
        // Being refused is not enough: without this a payload stopped by some other check would
        // still count as a pass.
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
    // The limits themselves pass.
    // The limit is in characters, as the nickname popup and the web server count: a name of 22 or
    // 24 characters of a script of 3 or 4 bytes a letter passes however many bytes it takes.
    EXPECT_TRUE(Check(name(std::string(24, 'x'))));
    EXPECT_TRUE(Check(name(Repeat("\xE6\x9D\x8E", 22))));      // 66 bytes
    EXPECT_TRUE(Check(name(Repeat("\xF0\xA0\x80\x80", 24))));  // 96 bytes
    // 24 letters of two bytes, 48 bytes in all.
    EXPECT_TRUE(Check(name(Repeat("\xD8\xB9", 24))));          // Persian
    EXPECT_TRUE(Check(name("player_3")));
    // -1 is the one negative id shown to pass; -5 is refused above.
    EXPECT_TRUE(Check(carModel(-1)));  // no car yet
    EXPECT_TRUE(Check(carModel(7)));
}

}  // namespace
}  // namespace game
