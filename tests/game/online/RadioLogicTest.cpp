// The room logic over the real facade on a fake socket: staying in a room, moving to a busier one,
// introductions in both orders, the dispatch by payload type and dropping what fails the check.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/scene/Node.h"
#include "framework/localization/LocalKit.h"
#include "framework/network/NetPlayer.h"
#include "framework/network/Radio.h"
#include "game/online/PrivateRoom.h"
#include "game/online/RadioLogic.h"
#include "game/online/UiChatLog.h"
#include "game/session/PlayInfo.h"
#include "tests/framework/network/FakeSocket.h"
#include "tests/framework/network/NetTestSupport.h"

namespace game {
namespace {

using Dorvek::Network::BufferWriter;
using Dorvek::Network::MessageType;
using Dorvek::Network::Radio;
using dorvek::test::FakeSocket;
using dorvek::test::LoginReply;
using dorvek::test::ServerDatagram;

class RadioLogicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto s = std::make_unique<FakeSocket>();
        socket = s.get();
        Radio::ResetForTests(std::move(s));
        PlayInfo::player->meta.name = "Me";
        Dorvek::Localization::LocalKit::LoadFromJson(
            R"({"chat_0_0": ["hello"], "chat_1_0": ["Cat"], "chat_1_1": ["good luck"]})");
        auto node = engine::Node::Create("RadioLogic");
        node->AddComponent<RadioLogic>();
        const std::vector<std::uint8_t> device(32, 'L');
        Radio::Connect("127.0.0.1:36000", device);
        Frame();
        socket->Push(LoginReply(70, 3, -1, -1));
        Frame();
        ASSERT_TRUE(Radio::IsConnected());
    }
    void TearDown() override {
        Radio::ResetForTests();
        PlayInfo::ResetForTests();
    }
    void Frame(float dt = 0.1f) { engine::Engine::Step(dt); }
    void Seconds(double s, bool keepAlive = true) {
        for (int i = 0; i < static_cast<int>(s * 10 + 0.5); ++i) {
            if (keepAlive && i % 10 == 0)
                socket->Push(ServerDatagram(MessageType::Ping, 0, [](BufferWriter& w) {
                    w.AppendLong(0).AppendLong(1767225600).AppendByte(0);
                }));
            Frame();
        }
    }
    void Joined(std::int16_t room, std::int8_t index) {
        Radio::JoinRoom(-1);  // at once rather than at the next 3-second check
        socket->Push(ServerDatagram(MessageType::Join, 0, [&](BufferWriter& w) {
            w.AppendShort(room).AppendSbyte(index).AppendByte(0);
        }));
        Frame();
        ASSERT_EQ(Radio::RoomId(), room);
    }
    void Reliable(std::int8_t from, std::vector<std::uint8_t> payload) {
        std::vector<std::uint8_t> d{41, static_cast<std::uint8_t>(from), ++acks[from],
                                    static_cast<std::uint8_t>(payload.size())};
        d.insert(d.end(), payload.begin(), payload.end());
        socket->Push(d);
    }
    void Unreliable(std::int8_t from, std::vector<std::uint8_t> payload) {
        std::vector<std::uint8_t> d{40, static_cast<std::uint8_t>(from),
                                    static_cast<std::uint8_t>(payload.size())};
        d.insert(d.end(), payload.begin(), payload.end());
        socket->Push(d);
    }
    static std::vector<std::uint8_t> Name(std::uint8_t type, const std::string& name) {
        std::vector<std::uint8_t> p{type, static_cast<std::uint8_t>(name.size())};
        p.insert(p.end(), name.begin(), name.end());
        return p;
    }
    // The payload type of every reliable message queued or in flight to `target`, in order.
    std::vector<int> ReliableTypesTo(int target) {
        auto* reliable = Radio::GetMessenger().GetTransmitter().GetReliable();
        std::vector<int> types;
        for (auto* list : {&reliable->SendingMessages(), &reliable->ReadyMessages()})
            for (auto* m : *list)
                if (m->targetIndex == target) types.push_back(m->buffer.Bytes()[13]);
        return types;
    }
    int CountSent(std::uint8_t type) {
        int n = 0;
        for (auto& d : socket->TakeAllSent()) n += d[0] == type;
        return n;
    }

    FakeSocket* socket = nullptr;
    std::uint8_t acks[64] = {};
};

TEST_F(RadioLogicTest, StaysInARoomByJoiningEveryThreeSeconds) {
    socket->ClearSent();
    int joins = 0;
    for (int second = 0; second < 9; ++second) {
        Seconds(1.0);
        for (auto& d : socket->TakeAllSent())
            if (d[0] == 30) {
                ++joins;
                EXPECT_EQ(d[7], 0xFF);  // room -1: the server chooses
                EXPECT_EQ(d[8], 0xFF);
            }
    }
    // The join request is repeated by the transport until answered; a new one comes every 3 s.
    EXPECT_GE(joins, 3);
    Joined(2, 0);
    socket->ClearSent();
    Seconds(4.0);
    EXPECT_EQ(CountSent(30), 0);
}

TEST_F(RadioLogicTest, AloneInARoomItMovesToTheFirstBusyOneButNeverLeavesRoomZero) {
    Joined(3, 0);
    socket->ClearSent();
    Seconds(15.0);
    EXPECT_GE(CountSent(20), 1);
    socket->Push(ServerDatagram(MessageType::Rooms, 0, [](BufferWriter& w) {
        w.AppendByte(4).AppendByte(7).AppendByte(2).AppendByte(9).AppendByte(1);
    }));
    Frame();
    EXPECT_EQ(CountSent(31), 1);  // leave room 3
    socket->Push(ServerDatagram(MessageType::Leave, 0));
    Frame();
    auto sent = socket->TakeAllSent();
    bool joinedZero = false;
    for (auto& d : sent)
        if (d[0] == 30) joinedZero = d[7] == 0 && d[8] == 0;
    EXPECT_TRUE(joinedZero);
    Joined(0, 1);
    socket->ClearSent();
    Seconds(31.0);
    EXPECT_EQ(CountSent(20), 0);  // room 0 is never left by this rule
}

TEST_F(RadioLogicTest, AloneInAPrivateRoomItStaysAndLeavingGoesBackToAPublicOne) {
    Joined(3, 0);
    PrivateRoom::Result made = PrivateRoom::Result::Failed;
    PrivateRoom::Create(2, [&](PrivateRoom::Result r) { made = r; });
    Frame();
    auto sent = socket->TakeAllSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back()[0], 32);
    EXPECT_EQ(sent.back()[7], 2);  // the bots wanted
    socket->Push(ServerDatagram(MessageType::Reserve, 0, [](BufferWriter& w) {
        w.AppendShort(64).AppendSbyte(0).AppendByte(1);
        for (const char c : std::string("K7M2QX")) w.AppendByte(static_cast<std::uint8_t>(c));
    }));
    Frame();
    EXPECT_EQ(made, PrivateRoom::Result::Ok);
    EXPECT_EQ(Radio::RoomId(), 64);
    EXPECT_EQ(PrivateRoom::Code(), "K7M2QX");
    // Alone there for half a minute: no room list is asked, and a list that would move a player out of
    // a public room moves nobody out of this one.
    socket->ClearSent();
    Seconds(31.0);
    EXPECT_EQ(CountSent(20), 0);
    socket->Push(ServerDatagram(MessageType::Rooms, 0,
                                [](BufferWriter& w) { w.AppendByte(2).AppendByte(9).AppendByte(9); }));
    Frame();
    EXPECT_EQ(CountSent(31), 0);
    // Leaving is back to a room the server picks, and the code is gone with the room.
    PrivateRoom::Leave();
    Frame();
    EXPECT_EQ(CountSent(31), 1);
    socket->Push(ServerDatagram(MessageType::Leave, 0));
    Frame();
    bool joinedAny = false;
    for (auto& d : socket->TakeAllSent())
        if (d[0] == 30) joinedAny = d[7] == 0xFF && d[8] == 0xFF;
    EXPECT_TRUE(joinedAny);
    EXPECT_EQ(PrivateRoom::Code(), "");
    // A code typed wrong is refused before anything is sent.
    PrivateRoom::Result typed = PrivateRoom::Result::Ok;
    PrivateRoom::Join("K7M2Q0", [&](PrivateRoom::Result r) { typed = r; });
    EXPECT_EQ(typed, PrivateRoom::Result::Character);
    EXPECT_EQ(CountSent(33), 0);
}

TEST_F(RadioLogicTest, WithThreePlayersNoRoomListIsAsked) {
    Joined(3, 0);
    Unreliable(1, {99});
    Unreliable(2, {99});
    Frame();
    ASSERT_EQ(PlayInfo::players.size(), 3u);
    socket->ClearSent();
    Seconds(31.0);
    EXPECT_EQ(CountSent(20), 0);
}

TEST_F(RadioLogicTest, IntroductionsInBothOrders) {
    Joined(1, 0);
    // Old-timer first: its Welcome is the first thing we hear from it.
    Reliable(4, Name(1, "Bob"));
    Frame();
    PlayerPtr bob = RadioLogic::FindPlayer(4);
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->meta.name, "Bob");
    // Our Welcome (on meeting it), then exactly one Meta, one Stats and the greeting.
    EXPECT_EQ(ReliableTypesTo(4), (std::vector<int>{1, 2, 3, 20}));

    // Newcomer first: its car payload arrives before any introduction.
    Unreliable(5, {99});
    Frame();
    PlayerPtr eve = RadioLogic::FindPlayer(5);
    ASSERT_TRUE(eve);
    EXPECT_EQ(ReliableTypesTo(5), (std::vector<int>{1}));
    Reliable(5, Name(1, "Eve"));
    Frame();
    EXPECT_EQ(eve->meta.name, "Eve");
    EXPECT_EQ(ReliableTypesTo(5), (std::vector<int>{1, 2, 3, 20}));
    EXPECT_EQ(PlayInfo::players.size(), 3u);
    EXPECT_EQ(PlayInfo::players[0], PlayInfo::player);

    // A second Welcome from one seat is a new session there: it gets answered again.
    Reliable(5, Name(1, "Eve2"));
    Frame();
    EXPECT_EQ(eve->meta.name, "Eve2");
    EXPECT_EQ(ReliableTypesTo(5), (std::vector<int>{1, 2, 3, 20, 2, 3, 20}));
}

// A hostile peer: a name as long as names may be, a hundred chat lines and sixty introductions in
// a second. Its name is shown shortened, a few of its lines reach the chat log, and it is answered
// twice more at most; other seats keep their budgets.
struct CountingChatLog : UiChatLog {
    std::vector<std::string> lines;
    void AddChat(const std::string& name, const std::string& line) override {
        lines.push_back(name + ": " + line);
    }
};

TEST_F(RadioLogicTest, AFloodingPeerIsPacedAndItsLongNameShortened) {
    auto node = engine::Node::Create("Chat");
    auto* chat = node->AddComponent<CountingChatLog>();
    Frame();
    Joined(1, 0);
    Reliable(4,
             Name(1, "\u0645\u0647\u0633\u0627 abcdefghijklmnopqrs"));  // 24 code points, the longest allowed
    Reliable(5, Name(1, "Eve"));
    Frame();
    PlayerPtr mallory = RadioLogic::FindPlayer(4);
    ASSERT_TRUE(mallory);
    EXPECT_EQ(mallory->meta.name, "\u0645\u0647\u0633\u0627 abcdefghij\u2026");
    EXPECT_EQ(RadioLogic::FindPlayer(5)->meta.name, "Eve");
    EXPECT_EQ(RadioLogic::ShownName("exactly sixteen!"), "exactly sixteen!");

    for (int i = 0; i < 100; ++i) Reliable(4, {20, 1, 1});
    Reliable(5, {20, 1, 1});
    Frame();
    ASSERT_FALSE(chat->lines.empty());
    EXPECT_LE(chat->lines.size(), 6u) << "the flood filled the chat log";
    EXPECT_EQ(std::count(chat->lines.begin(), chat->lines.end(), "Eve: good luck"), 1);
    // The budget refills slowly: a line a second.
    chat->lines.clear();
    Seconds(3.0);
    for (int i = 0; i < 10; ++i) Reliable(4, {20, 1, 1});
    Frame();
    EXPECT_GE(chat->lines.size(), 2u);
    EXPECT_LE(chat->lines.size(), 4u);

    const auto answered = ReliableTypesTo(4).size();
    for (int i = 0; i < 60; ++i) Reliable(4, Name(1, "Mallory"));
    Frame();
    // At most the introduction budget's two, of three messages each.
    EXPECT_LE(ReliableTypesTo(4).size(), answered + 6) << "each introduction was answered";
}

TEST_F(RadioLogicTest, DispatchAndDrops) {
    Joined(1, 0);
    Reliable(4, Name(2, "Bob"));
    Reliable(4, {3, 7, 0, 0, 0xC0, 0x3F});  // Stats: drift, 1.5
    Frame();
    PlayerPtr bob = RadioLogic::FindPlayer(4);
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->meta.name, "Bob");
    EXPECT_EQ(bob->stats.mission, MissionType::Drift);
    EXPECT_FLOAT_EQ(bob->stats.score, 1.5f);

    dorvek::test::LogRecorder log;
    const int before = RadioLogic::DroppedPayloads();
    Reliable(4, {3, 7, 0});  // short Stats
    Reliable(4, Name(2, std::string(80, 'x')));
    Unreliable(4, {12, 0, 0});  // short motion
    Unreliable(4, {77});        // unknown type
    Frame();
    EXPECT_EQ(RadioLogic::DroppedPayloads() - before, 4);
    EXPECT_EQ(log.CountContaining("[RadioLogic] Dropped a payload from player 4"), 4);
    EXPECT_EQ(bob->meta.name, "Bob");
    EXPECT_FLOAT_EQ(bob->stats.score, 1.5f);

    // Our own index echoed back changes nothing: the local NetPlayer has no room-logic handler.
    Reliable(0, {3, 2, 0, 0, 0x80, 0x3F});
    Frame();
    EXPECT_FLOAT_EQ(PlayInfo::player->stats.score, 0.0f);
}

TEST_F(RadioLogicTest, PlayersGoWithTheFacadeButTheLocalOneStays) {
    Joined(1, 0);
    Unreliable(4, {99});
    Frame();
    ASSERT_EQ(PlayInfo::players.size(), 2u);
    Seconds(31.0);  // player 4 is silent past the destroy time-out
    ASSERT_EQ(PlayInfo::players.size(), 1u);
    EXPECT_EQ(PlayInfo::players[0], PlayInfo::player);
    Radio::Disconnect();
    Frame();
    EXPECT_EQ(PlayInfo::players.size(), 1u);
}

}  // namespace
}  // namespace game
