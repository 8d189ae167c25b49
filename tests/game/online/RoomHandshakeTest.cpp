// The introductions the game and the bots share, byte for byte as peers of any age read them, and the
// one judgement every received payload passes (each drop one log line).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/localization/LocalKit.h"
#include "framework/network/BufferWriter.h"
#include "game/online/RoomHandshake.h"
#include "game/online/RoomInbox.h"
#include "game/online/RoomPayloads.h"
#include "game/records/PlayerStats.h"
#include "game/session/PlayerMeta.h"
#include "tests/framework/network/NetTestSupport.h"

namespace game {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A client side that records what the handshake sends and forgets.
struct RecordingSide : RoomHandshake::Side {
    void SendReliable(std::int8_t seat, const Dorvek::Network::BufferWriter& w) override {
        sent.push_back({seat, Bytes(w.Bytes().begin(), w.Bytes().begin() + w.Length())});
    }
    void ForgetSender(int seat) override { forgotten.push_back(seat); }
    const PlayerMeta* OurMeta() const override { return known ? &meta : nullptr; }
    const PlayerStats& OurStats() const override { return stats; }

    std::vector<std::pair<int, Bytes>> sent;
    std::vector<int> forgotten;
    PlayerMeta meta;
    PlayerStats stats;
    bool known = true;
};

Bytes Named(std::uint8_t type, const std::string& name) {
    Bytes b{type, static_cast<std::uint8_t>(name.size())};
    b.insert(b.end(), name.begin(), name.end());
    return b;
}

TEST(RoomHandshakeTest, WelcomeOnMeetingAndMetaStatsGreetingToEachWelcomeAsOnTheWire) {
    RecordingSide side;
    side.meta.name = "Ava";
    side.stats.mission = MissionType::Drift;
    side.stats.score = 1.5f;
    RoomHandshake handshake(side);

    handshake.Meet(4);
    ASSERT_EQ(side.sent.size(), 1u);
    EXPECT_EQ(side.sent[0], (std::pair<int, Bytes>{4, Named(1, "Ava")}));

    EXPECT_EQ(handshake.Welcomed(4, 10.0), RoomHandshake::Welcome::First);
    const std::vector<std::pair<int, Bytes>> answer{
        {4, Named(2, "Ava")},
        {4, {3, static_cast<std::uint8_t>(MissionType::Drift), 0x00, 0x00, 0xC0, 0x3F}},
        {4, {20, 0, 0}},
    };
    EXPECT_EQ(std::vector(side.sent.begin() + 1, side.sent.end()), answer);
    EXPECT_TRUE(side.forgotten.empty());

    // A second Welcome on the seat is a new session there: answered again, its numbering forgotten.
    side.sent.clear();
    EXPECT_EQ(handshake.Welcomed(4, 13.0), RoomHandshake::Welcome::Again);
    EXPECT_EQ(side.sent, answer);
    EXPECT_EQ(side.forgotten, std::vector<int>{4});

    // The seat emptied: whoever sits there next is new to us.
    handshake.Forget(4);
    EXPECT_EQ(handshake.Welcomed(4, 13.5), RoomHandshake::Welcome::First);

    // Nobody to introduce yet: nothing goes out, but the Welcome still counts.
    side.known = false;
    side.sent.clear();
    handshake.Meet(5);
    EXPECT_EQ(handshake.Welcomed(5, 20.0), RoomHandshake::Welcome::First);
    EXPECT_TRUE(side.sent.empty());
    side.known = true;
    EXPECT_EQ(handshake.Welcomed(5, 25.0), RoomHandshake::Welcome::Again);

    // No seat of a room: nothing is sent, nothing is taken.
    side.sent.clear();
    handshake.Meet(16);
    handshake.Meet(-1);
    EXPECT_EQ(handshake.Welcomed(16, 30.0), RoomHandshake::Welcome::Paced);
    EXPECT_TRUE(side.sent.empty());
}

TEST(RoomHandshakeTest, AFloodOfWelcomesIsAnsweredTwiceAndOtherSeatsKeepTheirBudget) {
    RecordingSide side;
    side.meta.name = "Ava";
    RoomHandshake handshake(side);
    int answered = 0;
    for (int i = 0; i < 60; ++i) answered += handshake.Welcomed(7, 100.0) != RoomHandshake::Welcome::Paced;
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(side.sent.size(), 6u);
    EXPECT_EQ(handshake.Welcomed(8, 100.0), RoomHandshake::Welcome::First);
    // The budget refills at one introduction each 2 s.
    EXPECT_EQ(handshake.Welcomed(7, 102.5), RoomHandshake::Welcome::Again);
    EXPECT_EQ(handshake.Welcomed(7, 102.5), RoomHandshake::Welcome::Paced);
}

TEST(RoomInboxTest, EachBadOrForeignPayloadIsDroppedWithOneLineAndAGoodOneIsReadAfterItsType) {
    Dorvek::Localization::LocalKit::LoadFromJson(R"({"chat_0_0": ["hello"]})");
    RoomInbox inbox("[Inbox]");
    const struct {
        int sender;
        Bytes payload;
        const char* why;
    } drops[] = {
        {4, {}, "empty payload"},
        {4, {12, 0, 0}, "InPlaying of 3 bytes instead of 23"},
        {4, {3, 7, 0}, "Stats of 3 bytes instead of 6"},
        {4, {20, 9, 9}, "chat line 9_9 does not exist"},
        {4, {77}, "unknown payload type 77"},
        {2, {20, 0, 0}, "our own seat"},
        {16, {20, 0, 0}, "no seat of the room"},
        {-3, {20, 0, 0}, "no seat of the room"},
    };
    for (const auto& c : drops) {
        SCOPED_TRACE(c.why);
        dorvek::test::LogRecorder log;
        const int before = inbox.Dropped();
        EXPECT_FALSE(inbox.Accept(c.sender, 2, c.payload));
        EXPECT_EQ(inbox.Dropped(), before + 1);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0],
                  "[Inbox] Dropped a payload from player " + std::to_string(c.sender) + ": " + c.why);
    }

    dorvek::test::LogRecorder log;
    const Bytes welcome = Named(1, "Bob");
    EXPECT_EQ(inbox.Accept(4, 2, welcome), RadioMessageType::Welcome);
    EXPECT_EQ(RoomPayloads::ReadName(inbox.Body()), "Bob");
    // Before we know our seat, every seat of the room is someone else's.
    EXPECT_EQ(inbox.Accept(2, -1, Bytes{20, 0, 0}), RadioMessageType::ChatId);
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace game
