// The client stack against the real realtime server on 127.0.0.1: rooms of 2 and 16 players, relayed
// unreliable and reliable messages, reliable order and exactly-once delivery through a seeded lossy
// link, recovery from Expired and from a restarted server.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "framework/network/BufferReader.h"
#include "framework/network/Messenger.h"
#include "framework/network/Radio.h"
#include "server/realtime/Server.h"
#include "tests/integration/realtime/LossySocket.h"

using namespace Dorvek::Network;
using namespace Dorvek::Network::Internal;

namespace {

// Port 0 lets the system pick a free port, so a test must read the real one from LocalAddress()
// after Open. A test that restarts the server passes the earlier port instead, so that the
// client's stored address stays valid.
dorvek::realtime::Config ServerConfig(std::uint16_t port = 0) {
    dorvek::realtime::Config c;
    c.listen = {0x7F000001u, port};
    c.rooms = 8;
    // These tests run many frames in little real time; the relay budget is the hardening tests' subject.
    c.relaysPerSecond = 1e6;
    c.relaysBurst = 1e6;
    return c;
}

// The server gets no thread: it does work only when a test calls RunOnce. A failed Open is
// recorded as a test failure, but the server object is still returned.
std::unique_ptr<dorvek::realtime::Server> StartServer(std::uint16_t port = 0) {
    auto server = std::make_unique<dorvek::realtime::Server>(ServerConfig(port));
    server->GetCore().log = nullptr;
    std::string error;
    EXPECT_TRUE(server->Open(error)) << error;
    return server;
}

// One client: a messenger plus what it received, by sender.
struct Peer {
    explicit Peer(std::unique_ptr<Socket> socket = nullptr) : messenger(std::move(socket)) {}
    Messenger messenger;
    // Sender index and payload of each delivered message, unreliable and reliable alike, in the
    // order of arrival.
    std::vector<std::pair<int, std::vector<std::uint8_t>>> received;

    // Peers in one test need different values of n, because n is all that tells their devices
    // apart. The text takes 23 characters for a four-digit n, and the rest of the 32 bytes stays
    // zero.
    void Start(int n, const Endpoint& server) {
        std::vector<std::uint8_t> device(32, 0);
        std::snprintf(reinterpret_cast<char*>(device.data()), 32, "integration-device-%04d", n);
        // The callback keeps this pointer, so a Peer must stay at one address once started.
        messenger.Start(device, server,
                        [this](Error e, std::int8_t sender, BufferReader& r, std::uint8_t size) {
                            if (e != Error::NoError) return;
                            // The payload is the size bytes from the reader's current position,
                            // not the whole buffer. It is copied so that the test can look at it
                            // after the callback has returned.
                            received.push_back(
                                {sender, std::vector<std::uint8_t>(r.Bytes().begin() + r.Posision(),
                                                                   r.Bytes().begin() + r.Posision() + size)});
                        });
    }
};

// Steps server and clients by hand on one thread, so time for the clients is counted in frames of
// 0.05 s, 20 to a second, rather than by waiting.
class RealtimeIntegration : public ::testing::Test {
  protected:
    void SetUp() override {
        server = StartServer();
        endpoint = {0x7F000001u, server->LocalAddress().port};
        seed = engine::Random::CurrentSeed();
        std::printf("lossy link seed: %llu\n", static_cast<unsigned long long>(seed));
    }
    // One frame of everything: the server handles what is waiting, then each client.
    void Frame(std::vector<Peer*> peers, float dt = 0.05f) {
        // The links advance first, so a datagram whose delay ends with this frame can already move
        // in it.
        for (auto* link : links) link->Tick();
        server->RunOnce(0);
        for (Peer* p : peers) p->messenger.Update(dt);
        // The second pass handles what the clients have just sent, so an answer can be waiting for
        // them at their next Update.
        server->RunOnce(0);
    }
    // Checks done before each frame and once more after the last, so the effect of the final frame
    // still counts. A predicate may do work of its own, as the lossy test does by queuing messages
    // in it. The default limit of 2000 frames is 100 s of client time.
    template <typename Pred>
    bool RunUntil(std::vector<Peer*> peers, Pred done, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame(peers);
        }
        return done();
    }
    // Peers must have been started. A failed ASSERT here leaves only this helper, and the calling
    // test goes on to its own checks.
    void LogInAndJoin(std::vector<Peer*> peers) {
        for (Peer* p : peers) p->messenger.Login(nullptr);
        ASSERT_TRUE(RunUntil(peers, [&] {
            for (Peer* p : peers)
                if (!p->messenger.Loggedin()) return false;
            return true;
        }));
        // One at a time, so the seats come out in order.
        for (Peer* p : peers) {
            p->messenger.JoinRoom(-1, nullptr);
            // All the peers are stepped while one waits, so those already seated keep running.
            ASSERT_TRUE(RunUntil(peers, [&] { return p->messenger.Room() >= 0; }));
        }
    }

    // Null between a reset and the next StartServer in the tests that restart it.
    std::unique_ptr<dorvek::realtime::Server> server;
    Endpoint endpoint;
    std::uint64_t seed = 0;
    // Borrowed pointers: the sockets belong to the peers' messengers, so Frame must not run after
    // those peers are gone. Empty when no link is lossy.
    std::vector<dorvek::test::LossySocket*> links;
};

}  // namespace

TEST_F(RealtimeIntegration, TwoPlayersSeeEachOtherAndExchangeMessages) {
    Peer a, b;
    a.Start(1, endpoint);
    b.Start(2, endpoint);
    LogInAndJoin({&a, &b});
    EXPECT_EQ(a.messenger.Room(), b.messenger.Room());
    EXPECT_EQ(a.messenger.Index(), 0);
    EXPECT_EQ(b.messenger.Index(), 1);

    BufferWriter w(64);
    w.AppendByte(12).AppendString("hello");
    a.messenger.SendUnreliable(Target::Other, w, -1);
    w.Reset().AppendByte(20).AppendByte(7);
    // Seat 0 is a, as checked above; a reliable message names one seat, not a Target.
    b.messenger.SendReliable(0, w);
    ASSERT_TRUE(RunUntil(
        {&a, &b}, [&] { return !a.received.empty() && !b.received.empty(); }, 100));
    EXPECT_EQ(b.received[0].first, 0);
    BufferReader r;
    r.Reset(b.received[0].second);
    EXPECT_EQ(r.ReadByte(), 12);
    EXPECT_EQ(r.ReadString(), "hello");
    EXPECT_EQ(a.received[0], (std::pair<int, std::vector<std::uint8_t>>{1, {20, 7}}));

    // The ping reports the master: the lowest index.
    std::int64_t ping = -1;
    a.messenger.SendPing([&](Error, std::int64_t p) { ping = p; });
    b.messenger.SendPing(nullptr);
    ASSERT_TRUE(RunUntil(
        {&a, &b}, [&] { return ping >= 0; }, 100));
    // The wait above ends with a's ping alone. This extra frame gives b, whose ping has no
    // callback, time to take in its own reply.
    Frame({&a, &b});
    EXPECT_EQ(a.messenger.GetFlag(), Flag::Master);
    EXPECT_EQ(b.messenger.GetFlag(), Flag::Nothing);
    EXPECT_GT(a.messenger.ServerTime(), 1700000000);
}

TEST_F(RealtimeIntegration, SixteenPlayersFillOneRoomAndAllHearEachOther) {
    // Each Peer lives behind a pointer so that a growing vector does not move it away from the
    // address its callback holds.
    std::vector<std::unique_ptr<Peer>> owned;
    std::vector<Peer*> peers;
    for (int i = 0; i < 16; ++i) {
        owned.push_back(std::make_unique<Peer>());
        owned.back()->Start(100 + i, endpoint);
        peers.push_back(owned.back().get());
    }
    LogInAndJoin(peers);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(peers[static_cast<std::size_t>(i)]->messenger.Room(), peers[0]->messenger.Room());
        EXPECT_EQ(peers[static_cast<std::size_t>(i)]->messenger.Index(), i);
    }
    BufferWriter w(16);
    for (int i = 0; i < 16; ++i) {
        w.Reset().AppendByte(static_cast<std::uint8_t>(i));
        peers[static_cast<std::size_t>(i)]->messenger.SendUnreliable(Target::All, w, -1);
        for (int j = 0; j < 16; ++j)
            if (j != i)
                peers[static_cast<std::size_t>(i)]->messenger.SendReliable(static_cast<std::int8_t>(j), w);
    }
    ASSERT_TRUE(RunUntil(
        peers,
        [&] {
            // Each player expects 16 unreliable messages, its own included because the target is
            // All, and 15 reliable ones from the others: 31 in total.
            for (Peer* p : peers)
                if (p->received.size() < 16 + 15) return false;
            return true;
        },
        400));
    for (Peer* p : peers) {
        // Counts both kinds of message per sender. For the player's own seat only the unreliable
        // one can count, since the loop above sends no reliable message to oneself.
        std::vector<int> fromUnreliable(16, 0);
        for (auto& [sender, payload] : p->received) {
            ASSERT_EQ(payload.size(), 1u);
            EXPECT_EQ(payload[0], sender);  // the sender index is the one who sent it
            ++fromUnreliable[static_cast<std::size_t>(sender)];
        }
        for (int s = 0; s < 16; ++s) EXPECT_GE(fromUnreliable[static_cast<std::size_t>(s)], 1);
    }
    // A seventeenth player is seated elsewhere.
    Peer extra;
    extra.Start(999, endpoint);
    // Only the newcomer is stepped here, so the result relies on the server still holding the
    // sixteen silent players' seats.
    LogInAndJoin({&extra});
    EXPECT_NE(extra.messenger.Room(), peers[0]->messenger.Room());
}

TEST_F(RealtimeIntegration, ReliableMessagesArriveInOrderExactlyOnceThroughALossyLink) {
    auto linkA = std::make_unique<dorvek::test::LossySocket>(seed, dorvek::test::LinkQuality{});
    // The second seed is derived from the first, so the links misbehave differently while the one
    // printed seed replays both.
    auto linkB = std::make_unique<dorvek::test::LossySocket>(seed * 31 + 7, dorvek::test::LinkQuality{});
    // The raw pointers are taken before the sockets are moved into the peers; afterwards linkA and
    // linkB are null.
    links = {linkA.get(), linkB.get()};
    Peer a(std::move(linkA)), b(std::move(linkB));
    a.Start(1, endpoint);
    b.Start(2, endpoint);
    LogInAndJoin({&a, &b});

    // More messages than the reliable pool holds, queued in waves as the earlier ones are delivered.
    constexpr int kMessages = 400;
    int queued = 0;
    BufferWriter w(16);
    Reliable& reliable = *a.messenger.GetTransmitter().GetReliable();
    ASSERT_TRUE(RunUntil(
        {&a, &b},
        [&] {
            // Runs once per check and tops the two lists up to 64 messages together, so the 400
            // never wait in the pool at once.
            while (queued < kMessages &&
                   reliable.SendingMessages().size() + reliable.ReadyMessages().size() < 64) {
                w.Reset().AppendByte('R').AppendUshort(static_cast<std::uint16_t>(queued++));
                a.messenger.SendReliable(b.messenger.Index(), w);
            }
            // Unreliable traffic meanwhile, which may be lost or duplicated freely.
            w.Reset().AppendByte('U');
            a.messenger.SendUnreliable(Target::Other, w, -1);
            // Both lists must be empty too, or the last messages might still be on their way when
            // the order is checked.
            return queued == kMessages && reliable.SendingMessages().empty() &&
                   reliable.ReadyMessages().empty();
        },
        200000))
        << "seed " << seed;
    std::vector<int> order;
    int unreliable = 0;
    for (auto& [sender, payload] : b.received) {
        EXPECT_EQ(sender, a.messenger.Index());
        if (payload.size() == 3 && payload[0] == 'R') {
            // The number arrives low byte first: 300 comes as 44 and 1, and 44 | (1 << 8) gives
            // 300 again.
            order.push_back(payload[1] | (payload[2] << 8));
        } else {
            ++unreliable;
        }
    }
    std::vector<int> expected(kMessages);
    for (int i = 0; i < kMessages; ++i) expected[static_cast<std::size_t>(i)] = i;
    // Comparing whole lists catches every kind of error: a loss shortens the list, a duplicate
    // lengthens it and a swap changes it.
    EXPECT_EQ(order, expected) << "in order, each exactly once; seed " << seed;
    EXPECT_GT(unreliable, 0);
}

TEST_F(RealtimeIntegration, ASessionDroppedByTheServerLogsInAgainAndRepeatsTheRoomRequest) {
    // Engine and Radio keep static state, so it is cleared here and again at the end to keep tests
    // independent.
    engine::Engine::Reset();
    Radio::ResetForTests();
    const std::string address = "127.0.0.1:" + std::to_string(endpoint.port);
    const std::vector<std::uint8_t> device(32, 'R');
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            // The server is null while it is away; the client must still be stepped then to notice
            // the silence.
            if (server) server->RunOnce(0);
            engine::Engine::Step(0.05f);
            if (server) server->RunOnce(0);
        }
    };
    Radio::Connect(address, device);
    step(5);
    ASSERT_TRUE(Radio::IsConnected());
    const std::uint32_t firstToken = Radio::Token();

    // The server restarts on the same port and forgets every session.
    server.reset();
    // The old server is destroyed before this line because StartServer runs before the assignment,
    // when the old one would still hold the port.
    server = StartServer(endpoint.port);
    std::int16_t joined = -1;
    // Asked before any frame has run against the new server, so the request has to outlive the
    // loss of the old session.
    Radio::JoinRoom(-1, [&](std::int16_t room, std::int8_t) { joined = room; });
    step(60);
    EXPECT_TRUE(Radio::IsConnected());
    EXPECT_NE(Radio::Token(), firstToken);
    EXPECT_GE(joined, 0);
    EXPECT_EQ(Radio::RoomId(), joined);
    EXPECT_EQ(server->GetCore().ActiveSessions(), 1);

    // While the server is away the link stops counting as connected, then recovers on its own.
    server.reset();
    // 120 frames are 6 s of client time with nobody answering.
    step(120);
    EXPECT_FALSE(Radio::IsConnected());
    server = StartServer(endpoint.port);
    step(60);
    EXPECT_TRUE(Radio::IsConnected());
    Radio::Disconnect();
    step(2);
    EXPECT_EQ(server->GetCore().ActiveSessions(), 0);  // the logout freed the seat
    Radio::ResetForTests();
    engine::Engine::Reset();
}

TEST_F(RealtimeIntegration, AfterARestartedServerTheClientIsBackInARoomWithinTwoSeconds) {
    engine::Engine::Reset();
    Radio::ResetForTests();
    const std::string address = "127.0.0.1:" + std::to_string(endpoint.port);
    const std::vector<std::uint8_t> device(32, 'S');
    auto step = [&] {
        server->RunOnce(0);
        engine::Engine::Step(0.05f);
        server->RunOnce(0);
    };
    // Counts seats on the server, because the client may go on reporting its former room until it
    // learns of the restart.
    auto seatedOnServer = [&] {
        int players = 0;
        for (int room = 0; room < server->GetCore().RoomCount(); ++room)
            players += server->GetCore().RoomPlayers(room);
        return players;
    };
    Radio::Connect(address, device);
    for (int i = 0; i < 20 && !Radio::IsConnected(); ++i) step();
    Radio::JoinRoom(-1);
    for (int i = 0; i < 40 && Radio::RoomId() < 0; ++i) step();
    ASSERT_GE(Radio::RoomId(), 0);
    // Whatever the phase of the once-a-second ping, nobody asks the client to join again.
    for (int phase = 0; phase < 3; ++phase) {
        // Shifts the restart by 0, 7 and 14 frames, which is 0, 0.35 and 0.7 s of a 20-frame
        // second.
        for (int i = 0; i < 7 * phase; ++i) step();
        server.reset();
        server = StartServer(endpoint.port);
        int frames = 0;
        // 40 frames of 0.05 s make the 2 s limit.
        while (frames < 40 && seatedOnServer() == 0) {
            step();
            ++frames;
        }
        // Exactly one: 0 means the time ran out, and 2 would mean the client was seated twice.
        EXPECT_EQ(seatedOnServer(), 1) << "phase " << phase << ": not back in a room within 2 s";
        for (int i = 0; i < 2; ++i) step();  // the join reply reaches the client
        EXPECT_GE(Radio::RoomId(), 0) << "phase " << phase;
        // The restarted server has no other players, so the client gets the first seat.
        EXPECT_EQ(Radio::PlayerId(), 0) << "phase " << phase;
        EXPECT_TRUE(Radio::GetPlayer(0) && Radio::GetPlayer(0)->IsMine()) << "phase " << phase;
    }
    Radio::ResetForTests();
    engine::Engine::Reset();
}
