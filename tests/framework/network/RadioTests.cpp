// The facade: login and ping keep-alive, IsConnected, players appearing and timing out on game time,
// reliable fan-out, Expired recovery of room requests, Disconnect, and per-datagram allocation.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "framework/network/Radio.h"
#include "tests/framework/network/FakeSocket.h"
#include "tests/framework/network/NetTestSupport.h"
#include "tests/support/AllocationScope.h"

using namespace Dorvek::Network;
using dorvek::test::FakeSocket;
using dorvek::test::LoginReply;
using dorvek::test::ServerDatagram;

namespace {

// Runs the static Radio facade over a FakeSocket. Engine steps move it, so a pushed reply takes
// effect in the next Frame. The three lists record what Radio's events reported, in order.
class RadioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto s = std::make_unique<FakeSocket>();
        socket = s.get();
        Radio::ResetForTests(std::move(s));
        // The handlers capture the fixture and are added after the reset, so the reset cannot take
        // them away. TearDown resets Radio again before the fixture is gone.
        Radio::OnPlayerConnected.Add(
            [this](const std::shared_ptr<NetPlayer>& p) { connected.push_back(p->Id()); });
        Radio::OnPlayerDestroyed.Add(
            [this](const std::shared_ptr<NetPlayer>& p) { destroyed.push_back(p->Id()); });
        Radio::OnError.Add([this](Error e) { errors.push_back(e); });
    }
    void TearDown() override {
        Radio::ResetForTests();
        // The time scale is global and one test sets it to 0. Restoring it here also works when an
        // ASSERT leaves that test early.
        engine::Time::SetTimeScale(1.0f);
    }
    void Frame(float dt = 0.1f) { engine::Engine::Step(dt); }
    void Seconds(double s) {
        // Adding 0.5 rounds to the nearest frame, so a product a hair below a whole number does
        // not lose one: 2.1 seconds are 21 frames.
        for (int i = 0; i < static_cast<int>(s * 10 + 0.5); ++i) Frame(0.1f);
    }
    // Connects and logs in; the login request goes out in the first frame.
    void ConnectAndLogIn(std::int16_t room = -1, std::int8_t index = -1) {
        const std::vector<std::uint8_t> device(32, 'r');
        Radio::Connect("127.0.0.1:36000", device);
        Frame();
        // CountSent also empties the sent queue, so the login request is gone from it afterwards.
        ASSERT_GE(CountSent(10), 1);
        socket->Push(LoginReply(55, 4, room, index));
        Frame();
        ASSERT_TRUE(Radio::IsConnected());
    }
    // Asks for any room with -1; the pushed reply decides which room and index the local player
    // gets. It expects the player to be logged in and in no room.
    void JoinAs(std::int8_t index, std::int16_t room = 2) {
        Radio::JoinRoom(-1);
        socket->Push(ServerDatagram(MessageType::Join, 0, [&](BufferWriter& w) {
            w.AppendShort(room).AppendSbyte(index).AppendByte(0);
        }));
        Frame();
        ASSERT_EQ(Radio::PlayerId(), index);
    }
    // Takes out every datagram, whether it matches or not. A second call for another type
    // therefore sees only what was sent in between; tests that need two types from the same
    // traffic loop by hand.
    int CountSent(std::uint8_t type) {
        int n = 0;
        while (socket->SentCount() > 0)
            if (socket->TakeSent()[0] == type) ++n;
        return n;
    }
    // Builds an unreliable message as the server relays it: type 40, the sender's index, the
    // length, the payload.
    void Relay(std::int8_t sender, std::vector<std::uint8_t> payload) {
        std::vector<std::uint8_t> d{40, static_cast<std::uint8_t>(sender),
                                    static_cast<std::uint8_t>(payload.size())};
        d.insert(d.end(), payload.begin(), payload.end());
        socket->Push(d);
    }
    // The echoed send time is 0, so tests using this do not check the measured ping. The last
    // byte, 1, makes this client the master.
    void PingReply(std::int64_t serverTime = 1767225600) {
        socket->Push(ServerDatagram(MessageType::Ping, 0, [&](BufferWriter& w) {
            w.AppendLong(0).AppendLong(serverTime).AppendByte(1);
        }));
    }

    FakeSocket* socket = nullptr;
    std::vector<int> connected, destroyed;
    std::vector<Error> errors;
};

}  // namespace

TEST_F(RadioTest, LogsInPingsEverySecondAndCountsAsConnectedForFiveSeconds) {
    EXPECT_FALSE(Radio::IsConnected());
    ConnectAndLogIn();
    EXPECT_EQ(Radio::Token(), 55u);
    socket->ClearSent();
    Seconds(3.0);
    EXPECT_EQ(CountSent(1), 3 + 2);  // one ping a second, the unanswered one resent after a second
    EXPECT_TRUE(Radio::IsConnected());
    // Together with the 3.0 seconds above this is 5.1 seconds since the login reply, just over the
    // limit.
    Seconds(2.1);
    EXPECT_FALSE(Radio::IsConnected());  // 5 s without a reply
    PingReply();
    Frame();
    EXPECT_TRUE(Radio::IsConnected());
    EXPECT_EQ(Radio::ServerTime(), 1767225600);
    EXPECT_TRUE(Radio::IsMaster());
}

TEST_F(RadioTest, ABadAddressNeverStartsTheLink) {
    const std::vector<std::uint8_t> device(32, 'r');
    // In turn a host name, an address without a port, a port that is no number, and an address
    // with three parts.
    for (const char* address : {"realtime.example:36000", "127.0.0.1", "127.0.0.1:x", "1.2.3:36000"}) {
        Radio::Connect(address, device);
        // Two seconds give the connection routine time to try, so the silence below is not just a
        // matter of being early.
        Seconds(2.0);
        EXPECT_FALSE(Radio::GetMessenger().Started()) << address;
        EXPECT_EQ(socket->SentCount(), 0) << address;
        // Ends this attempt so that the next address starts from a disconnected state.
        Radio::Disconnect();
        Frame();
    }
}

TEST_F(RadioTest, ARelayedMessageFromAnEmptyEntryCreatesThePlayerFirst) {
    ConnectAndLogIn();
    JoinAs(0);
    std::vector<std::uint8_t> got;
    // Stays at -1 if the payload never arrives, which keeps that case apart from arriving too
    // early.
    int connectedBeforePayload = -1;
    Radio::OnPlayerConnected.Add([&](const std::shared_ptr<NetPlayer>& p) {
        if (p->Id() != 7) return;
        // Subscribing from inside the connected event works only if that event is raised before
        // the payload is delivered. Otherwise the first message of a new player would be lost.
        p->OnReceived().Add([&](const std::uint8_t* b, std::uint8_t n) {
            connectedBeforePayload = static_cast<int>(connected.size());
            got.assign(b, b + n);
        });
    });
    Relay(7, {12, 1, 2});
    Frame();
    EXPECT_EQ(connected, (std::vector<int>{0, 7}));
    // By the time the payload arrives both players have been reported: the local one on 0 and the
    // sender on 7.
    EXPECT_EQ(connectedBeforePayload, 2);
    EXPECT_EQ(got, (std::vector<std::uint8_t>{12, 1, 2}));
    ASSERT_TRUE(Radio::GetPlayer(7));
    EXPECT_TRUE(Radio::GetPlayer(7)->IsOther());
    EXPECT_EQ(Radio::GetPlayer(7)->ToString(), "Id:7 IsActive:True IsMine:False");
    EXPECT_TRUE(Radio::GetPlayer(0)->IsMine());
}

TEST_F(RadioTest, SilentPlayersTurnInactiveThenGoAndPausedTimeDoesNotCount) {
    ConnectAndLogIn();
    JoinAs(0);
    Relay(3, {1});
    Frame();
    ASSERT_TRUE(Radio::GetPlayer(3));
    // Paused: real time runs (and pings keep the link alive) but game time stands still.
    engine::Time::SetTimeScale(0.0f);
    // Forty real seconds are more than the 31.5 seconds of game time that remove the player
    // further down, so a timeout on real time would show here.
    for (int i = 0; i < 40; ++i) {
        PingReply();
        Seconds(1.0);
    }
    EXPECT_TRUE(Radio::GetPlayer(3));
    EXPECT_TRUE(Radio::GetPlayer(3)->IsActive());
    engine::Time::SetTimeScale(1.0f);
    // Counted from the last message in game time: after 6 seconds the player is inactive but still
    // listed, and after 6.0 + 25.5 = 31.5 it is gone.
    Seconds(6.0);
    ASSERT_TRUE(Radio::GetPlayer(3));
    EXPECT_FALSE(Radio::GetPlayer(3)->IsActive());
    Seconds(25.5);
    EXPECT_FALSE(Radio::GetPlayer(3));
    EXPECT_EQ(destroyed, (std::vector<int>{3}));
    EXPECT_TRUE(Radio::GetPlayer(0));  // the local player never times out
}

TEST_F(RadioTest, ReliableToAllIncludesTheOwnIndexAndJoinWhileSeatedDoesNothing) {
    ConnectAndLogIn();
    JoinAs(1);
    // One message from each is enough to make players 0 and 2 exist, on both sides of the own
    // index 1.
    Relay(0, {1});
    Relay(2, {1});
    Frame();
    socket->ClearSent();
    BufferWriter w(16);
    w.AppendByte(20).AppendByte(3);
    Radio::SendReliable(Target::All, w);
    std::vector<int> targets;
    while (socket->SentCount() > 0) {
        auto d = socket->TakeSent();
        // Byte 10 of a reliable message is the target index, so the fan-out is one datagram per
        // player, in index order.
        if (d[0] == 41) targets.push_back(d[10]);
    }
    EXPECT_EQ(targets, (std::vector<int>{0, 1, 2}));
    Radio::SendReliable(Target::Other, w);
    EXPECT_EQ(CountSent(41), 0);  // the first messages to 0 and 2 are still in flight

    bool called = false;
    // The player already has a seat, so the call ends without a request and without its callback.
    Radio::JoinRoom(5, [&](std::int16_t, std::int8_t) { called = true; });
    EXPECT_EQ(CountSent(30), 0);
    EXPECT_FALSE(called);
}

TEST_F(RadioTest, ExpiredRoomsReplyLogsInAgainAndRepeatsTheRequest) {
    ConnectAndLogIn();
    int calls = 0;
    std::vector<std::uint8_t> rooms;
    Radio::GetRooms(0, 3, true, [&](std::uint8_t n, const std::vector<std::uint8_t>& r) {
        ++calls;
        rooms.assign(r.begin(), r.begin() + n);
    });
    // Drops the first Rooms request, so the one counted after the new login can only be the
    // repeat.
    socket->ClearSent();
    socket->Push(ServerDatagram(MessageType::Rooms, -2));
    Frame();
    EXPECT_EQ(Radio::Token(), 0u);
    EXPECT_EQ(CountSent(10), 1);  // a new login at once
    // The caller is not told about the interruption. Its callback waits for the repeated request.
    EXPECT_EQ(calls, 0);
    socket->Push(LoginReply(56, 4, -1, -1));
    Frame();
    EXPECT_EQ(CountSent(20), 1);  // the same request again
    socket->Push(ServerDatagram(MessageType::Rooms, 0, [](BufferWriter& w) {
        w.AppendByte(3).AppendByte(1).AppendByte(9).AppendByte(0);
    }));
    Frame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rooms, (std::vector<std::uint8_t>{1, 9, 0}));
    // Expired was dealt with inside Radio, so it was not raised through OnError.
    EXPECT_TRUE(errors.empty());
}

TEST_F(RadioTest, EveryRequestInterruptedByExpiredIsRepeatedAfterTheOneLogin) {
    ConnectAndLogIn();
    int roomsCalls = 0;
    std::int16_t joined = -1;
    Radio::GetRooms(0, 3, false, [&](std::uint8_t, const std::vector<std::uint8_t>&) { ++roomsCalls; });
    Radio::JoinRoom(-1, [&](std::int16_t room, std::int8_t) { joined = room; });
    socket->ClearSent();
    // Both refusals are read in the same frame, so the second arrives when the first has already
    // caused a login.
    socket->Push(ServerDatagram(MessageType::Rooms, -2));
    socket->Push(ServerDatagram(MessageType::Join, -2));
    Frame();
    EXPECT_EQ(CountSent(10), 1);  // one login for both
    socket->Push(LoginReply(57, 4, -1, -1));
    Frame();
    // Counted in one pass, because CountSent for one type would throw away the other.
    int rooms = 0, joins = 0;
    while (socket->SentCount() > 0) {
        const auto type = socket->TakeSent()[0];
        rooms += type == 20;
        joins += type == 30;
    }
    EXPECT_EQ(rooms, 1);
    EXPECT_EQ(joins, 1);
    socket->Push(ServerDatagram(MessageType::Rooms, 0, [](BufferWriter& w) { w.AppendByte(0); }));
    socket->Push(ServerDatagram(MessageType::Join, 0,
                                [](BufferWriter& w) { w.AppendShort(5).AppendSbyte(0).AppendByte(1); }));
    Frame();
    EXPECT_EQ(roomsCalls, 1);
    // Each callback survived the new login and ran with the reply to the repeated request; joined
    // started at -1.
    EXPECT_EQ(joined, 5);
}

TEST_F(RadioTest, OtherErrorsAreRaisedAndNotRepeated) {
    ConnectAndLogIn();
    bool called = false;
    Radio::JoinRoom(3, [&](std::int16_t, std::int8_t) { called = true; });
    // -3 is IsFull. Unlike Expired, a new login would not change it, so it goes to OnError and the
    // join callback is not called.
    socket->Push(ServerDatagram(MessageType::Join, -3));
    Frame();
    EXPECT_EQ(errors, (std::vector<Error>{Error::IsFull}));
    EXPECT_FALSE(called);
    EXPECT_EQ(Radio::RoomId(), -1);
}

TEST_F(RadioTest, ALoginThatRestoresARoomAddsTheLocalPlayer) {
    // The login reply itself carries room 6 and index 2, so the player is seated with no Join
    // request from the test.
    ConnectAndLogIn(6, 2);
    EXPECT_EQ(Radio::RoomId(), 6);
    EXPECT_EQ(connected, (std::vector<int>{2}));
    EXPECT_TRUE(Radio::Player().IsMine());
}

TEST_F(RadioTest, TheLocalIndexIsNeverSharedWithAStaleRemotePlayer) {
    ConnectAndLogIn();
    JoinAs(0);
    Relay(1, {1});
    Frame();
    Radio::LeaveRoom();
    socket->Push(ServerDatagram(MessageType::Leave, 0));
    Frame();
    // In the new room the local player has index 1, which the old room's remote player still holds;
    // a remote player on index 0 must not be delivered to the local player.
    JoinAs(1, 3);
    // Compares addresses: entry 1 has to hold the local player object itself, not another player
    // with the same id.
    EXPECT_EQ(Radio::GetPlayer(1).get(), &Radio::Player());
    EXPECT_EQ(destroyed, (std::vector<int>{1}));
    // Index 0 was the local player's in the old room. A message from it now has to create a remote
    // player.
    Relay(0, {9});
    Frame();
    ASSERT_TRUE(Radio::GetPlayer(0));
    EXPECT_TRUE(Radio::GetPlayer(0)->IsOther());
}

TEST_F(RadioTest, ASeatThatChangesHandsKeepsNoDuplicateHistory) {
    ConnectAndLogIn();
    JoinAs(0);
    std::vector<std::uint8_t> got;
    Radio::OnPlayerConnected.Add([&](const std::shared_ptr<NetPlayer>& p) {
        // Subscribes on each player as it appears, so messages from a later holder of the seat are
        // recorded as well.
        p->OnReceived().Add([&](const std::uint8_t* b, std::uint8_t) { got.push_back(b[0]); });
    });
    auto reliableFrom3 = [&](std::uint8_t ack, std::uint8_t tag) {
        // Type 41, sender 3, the message number, length 1 and the tag. Sending the same number
        // twice imitates a copy caused by a resend.
        socket->Push({41, 3, ack, 1, tag});
        Frame();
    };
    reliableFrom3(5, 0xA1);
    reliableFrom3(5, 0xA1);  // a copy
    EXPECT_EQ(got, (std::vector<std::uint8_t>{0xA1}));

    // The player on seat 3 times out; whoever takes the seat next starts fresh.
    for (int i = 0; i < 31; ++i) {
        PingReply();
        Seconds(1.0);
    }
    ASSERT_FALSE(Radio::GetPlayer(3));
    // Uses number 5 again on purpose. If the history of the former player were still there, this
    // first message would be taken for a copy and dropped.
    reliableFrom3(5, 0xB2);
    reliableFrom3(5, 0xB2);  // the newcomer's own copy is still suppressed
    EXPECT_EQ(got, (std::vector<std::uint8_t>{0xA1, 0xB2}));

    // Moving to another room: every seat holds someone new.
    Radio::LeaveRoom();
    socket->Push(ServerDatagram(MessageType::Leave, 0));
    Frame();
    JoinAs(1, 4);
    // Number 5 once more, this time after a room change and with no timeout in between, so the
    // join itself has to clear the history.
    reliableFrom3(5, 0xC3);
    EXPECT_EQ(got, (std::vector<std::uint8_t>{0xA1, 0xB2, 0xC3}));
}

TEST_F(RadioTest, ALoginAfterARestartedServerTakesASeatAgainAtOnce) {
    ConnectAndLogIn();
    JoinAs(2, 7);
    socket->ClearSent();
    // The restarted server no longer knows the token: the next ping is answered with Expired.
    Seconds(1.0);
    // The second before this lets a ping go out, so Expired arrives as the answer to a waiting
    // request.
    socket->Push(ServerDatagram(MessageType::Ping, -2));
    Frame();
    EXPECT_EQ(CountSent(10), 1);
    socket->Push(LoginReply(90, 1, -1, -1));  // logged in again, in no room
    Frame();
    EXPECT_EQ(Radio::RoomId(), -1);
    // The test never calls JoinRoom again: Radio had a seat, the login came back without one, and
    // it asks by itself.
    EXPECT_EQ(CountSent(30), 1);  // joining again in the same frame
    socket->Push(ServerDatagram(MessageType::Join, 0,
                                [](BufferWriter& w) { w.AppendShort(0).AppendSbyte(0).AppendByte(1); }));
    Frame();
    EXPECT_EQ(Radio::RoomId(), 0);
    EXPECT_EQ(Radio::PlayerId(), 0);
    EXPECT_TRUE(Radio::GetPlayer(0) && Radio::GetPlayer(0)->IsMine());
}

TEST_F(RadioTest, DisconnectRemovesEveryPlayerAndLogsOut) {
    ConnectAndLogIn();
    JoinAs(0);
    Seconds(1.0);  // a ping is waiting for its reply
    // A time other than the helper's default, so the check after Disconnect recognises exactly
    // this reply.
    PingReply(1767000000);
    Relay(3, {1});
    Frame();
    socket->ClearSent();
    Radio::Disconnect();
    // The local player is reported too, and the order follows the index.
    EXPECT_EQ(destroyed, (std::vector<int>{0, 3}));
    EXPECT_EQ(Radio::Ping(), 0);
    // Disconnect sets the ping back to 0 but keeps the last server time.
    EXPECT_EQ(Radio::ServerTime(), 1767000000);
    EXPECT_EQ(CountSent(11), 1);
    EXPECT_FALSE(Radio::IsConnected());
    Seconds(2.0);
    // No ping, login or resend may follow the one Logout.
    EXPECT_EQ(socket->SentCount(), 0);
    // Connecting again reuses the same local player.
    NetPlayer* before = &Radio::Player();
    ConnectAndLogIn();
    // The address has to be the same, so a reference to the local player taken before the
    // disconnect still points to it.
    EXPECT_EQ(&Radio::Player(), before);
}

TEST_F(RadioTest, DatagramsAddNoAllocationToTheFrame) {
    ConnectAndLogIn();
    JoinAs(0);
    // Creates the 15 remote players before anything is measured, since making a player may
    // allocate.
    for (int i = 1; i < 16; ++i) Relay(static_cast<std::int8_t>(i), {1});
    Frame();
    int delivered = 0;
    for (int i = 1; i < 16; ++i)
        Radio::GetPlayer(i)->OnReceived().Add(
            [&delivered](const std::uint8_t*, std::uint8_t) { ++delivered; });
    BufferWriter state(64);
    state.AppendByte(12).AppendVector3({1, 2, 3}, 32.767f).AppendQuaternion({1, 0, 0, 0}, 3276.7f);

    // Runs 300 frames, ten seconds at 30 a second, and returns the allocations made. PingReply
    // builds vectors of its own but is called equally often in both kinds of run, so its cost
    // cancels out. The relayed messages use a stack array for the same reason.
    auto run = [&](bool traffic) {
        dorvek::test::AllocationScope scope;
        for (int frame = 0; frame < 300; ++frame) {
            if (frame % 10 == 0) PingReply();
            if (traffic) {
                for (int i = 1; i < 16; ++i) {
                    const std::uint8_t relayed[] = {40, static_cast<std::uint8_t>(i), 4, 12, 1, 2, 3};
                    socket->PushRaw(relayed, sizeof relayed);
                }
                Radio::SendUnreliable(Target::Other, state);
                // Every 20th frame also sends a reliable message to each of the 15 others, so
                // numbering and acknowledging are part of what is measured.
                if (frame % 20 == 0) Radio::SendReliable(Target::Other, state);
            }
            Frame(1.0f / 30.0f);
            // Acknowledge every reliable message at once, as the other players would.
            while (socket->SentCount() > 0) {
                auto d = socket->TakeSent();
                if (d[0] == 41) {
                    // Bytes 10 and 11 of the sent message are its target and number. Returning
                    // them as type 42 frees the target before the next reliable message; otherwise
                    // it would still be in flight and resends would be mixed into the measurement.
                    const std::uint8_t ack[] = {42, d[10], d[11]};
                    socket->PushRaw(ack, 3);
                }
            }
        }
        return scope.Count();
    };
    // The per-second routine's waits are the same in both runs, so the difference is what the
    // datagrams themselves cost.
    run(true);  // warm-up
    // Measured after a run with traffic, so buffers that grow on first use have reached their size
    // before either count is taken.
    const long long idle = run(false);
    const long long busy = run(true);
    EXPECT_EQ(busy, idle);
    // A run with traffic relays 300 * 15 = 4500 messages and there are two such runs, so at least
    // 9000 must arrive. Equal allocation counts would prove little if messages had been dropped.
    EXPECT_GT(delivered, 300 * 15 * 2 - 1);
}
