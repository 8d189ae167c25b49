// The real realtime server on 127.0.0.1, running on its own thread, against the attacks it must
// withstand: reply budgets shared by the ports of one host, the right token from an address that has
// not proved it receives, a copied login, a login flood, a relay flood and a garbage flood, and a
// real client whose address changes keeping its seat. Floods here are short and bounded; the long
// measurements are in bench/RealtimeFlood.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "framework/network/Messenger.h"
#include "framework/network/Socket.h"
#include "server/common/Messages.h"
#include "server/realtime/Server.h"
#include "tests/support/RawPlayer.h"
#include "tests/support/RawUdp.h"

namespace protocol = dorvek::protocol;
using namespace Dorvek::Network;
using namespace Dorvek::Network::Internal;
using Bytes = std::vector<std::uint8_t>;
using dorvek::test::Encoded;
using Clock = std::chrono::steady_clock;

namespace {

protocol::LoginRequest LoginOf(char fill) {
    return dorvek::test::LoginOf(static_cast<std::uint8_t>(fill));
}

// The server, serving on a thread of its own until the test ends.
class LiveServer {
  public:
    LiveServer() {
        dorvek::realtime::Config config;
        config.listen = {0x7F000001u, 0};
        config.rooms = 4;
        server_ = std::make_unique<dorvek::realtime::Server>(config);
        server_->GetCore().log = nullptr;
        std::string error;
        EXPECT_TRUE(server_->Open(error)) << error;
        port_ = server_->LocalAddress().port;
        thread_ = std::thread([this] { server_->Run(stop_, nullptr); });
    }
    ~LiveServer() { Stop(); }
    // Stops the thread; the counters may be read afterwards.
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::uint16_t Port() const { return port_; }
    Endpoint Where() const { return {0x7F000001u, port_}; }
    const dorvek::realtime::Counters& Counters() const { return server_->GetCore().GetCounters(); }

  private:
    std::unique_ptr<dorvek::realtime::Server> server_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::uint16_t port_ = 0;
};

// A raw client that logs in and sits in room 0.
struct RawPlayer : dorvek::test::RawPlayer {
    RawPlayer(const LiveServer& server, char device, std::uint32_t ip = INADDR_LOOPBACK)
        : dorvek::test::RawPlayer(server.Port(), LoginOf(device), 0, ip) {
        EXPECT_EQ(header.room, 0);
    }
};

// A client socket that can be told to move to another local port, as a phone changing networks.
class MovableSocket : public Socket {
  public:
    void Move() {
        avoid_.insert(Port());
        Close();
        Open(protocol::kClientMinPort, protocol::kClientMaxPort);
    }

  protected:
    bool BindPort(std::uint16_t port) override { return avoid_.count(port) == 0 && Socket::BindPort(port); }

  private:
    std::set<std::uint16_t> avoid_;
};

int Count(const std::vector<Bytes>& all, std::uint8_t type) {
    int n = 0;
    for (const Bytes& d : all) n += !d.empty() && d[0] == type;
    return n;
}

}  // namespace

TEST(RealtimeHardening, TwoPortsOfOneHostInTurnGetNoFreshBursts) {
    LiveServer server;
    dorvek::test::RawUdp one, two;
    const Bytes stale = Encoded(protocol::PingRequest{{1234, 5, -1, -1}, 0});
    int answered = 0;
    const auto until = Clock::now() + std::chrono::seconds(1);
    for (int i = 0; Clock::now() < until; ++i) {
        (i % 2 ? one : two).SendTo(server.Port(), stale);
        std::this_thread::sleep_for(std::chrono::microseconds(2500));
        answered += static_cast<int>(one.Drain().size() + two.Drain().size());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    answered += static_cast<int>(one.Drain().size() + two.Drain().size());
    // Two addresses, each a burst of 10 and 5 a second: about 30 in the second, never hundreds.
    EXPECT_LE(answered, 34);
    EXPECT_GE(answered, 20);
}

TEST(RealtimeHardening, TheRightTokenFromAnUnprovenAddressGetsNothingLargerThanItSent) {
    LiveServer server;
    RawPlayer a(server, 'a'), b(server, 'b');
    dorvek::test::RawUdp spoofer;
    // A Rooms request for 255 rooms is 11 bytes; its answer would be 258.
    const Bytes rooms = Encoded(protocol::RoomsRequest{a.session.token, a.session.id, false, 0, 255});
    for (int i = 0; i < 50; ++i) {
        spoofer.SendTo(server.Port(), rooms);
        a.Say({1});  // the real player keeps talking
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const Bytes& d : spoofer.Drain()) EXPECT_LE(d.size(), rooms.size());
    // The room's traffic still reaches the real address.
    b.Say({7, 7});
    auto got = a.socket.Receive(1000);
    while (got && (*got)[0] != 40) got = a.socket.Receive(1000);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (Bytes{40, static_cast<std::uint8_t>(b.header.index), 2, 7, 7}));
}

TEST(RealtimeHardening, ACopiedLoginWhileThePlayerTalksGetsASessionOfItsOwn) {
    LiveServer server;
    RawPlayer a(server, 'a'), b(server, 'b');
    a.Say({1});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    b.socket.Drain();
    dorvek::test::RawUdp thief;
    thief.SendTo(server.Port(), Encoded(LoginOf('a')));
    auto reply = thief.Receive(1000);
    protocol::LoginReply stolen;
    ASSERT_TRUE(reply && protocol::Decode(*reply, stolen));
    EXPECT_NE(stolen.token, a.session.token);
    EXPECT_NE(stolen.id, a.session.id);
    EXPECT_EQ(stolen.room, -1);
    // The thief's token relays nothing into the room, and the room still talks to the player.
    thief.SendTo(server.Port(),
                 Encoded(protocol::UnreliableRequest{
                     {stolen.token, stolen.id, 0, a.header.index}, protocol::kTargetOtherByte, Bytes{9}}));
    b.Say({5});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Count(a.socket.Drain(), 40), 1);
    EXPECT_EQ(Count(b.socket.Drain(), 40), 0);
}

TEST(RealtimeHardening, ALoginFloodFromOneHostLeavesRoomForAnotherHost) {
    LiveServer server;
    std::vector<std::unique_ptr<dorvek::test::RawUdp>> ports;
    for (int i = 0; i < 410; ++i) ports.push_back(std::make_unique<dorvek::test::RawUdp>());
    protocol::LoginRequest login;
    for (int i = 0; i < 4096; ++i) {
        login.device.fill(0);
        protocol::WriteU32(login.device.data(), static_cast<std::uint32_t>(i));
        ports[static_cast<std::size_t>(i % 410)]->SendTo(
            server.Port(), Encoded(protocol::Seal(login, protocol::kDevelopmentChecksumKey)));
    }
    // An honest player on another host (127.0.0.2) logs in and takes a seat at once.
    RawPlayer honest(server, 'h', 0x7F000002u);
    EXPECT_NE(honest.session.token, 0u);
    EXPECT_EQ(honest.header.room, 0);
    server.Stop();
    EXPECT_LE(server.Counters().logins, 30u);
    EXPECT_GT(server.Counters().sessionLimited, 0u);
}

TEST(RealtimeHardening, ASessionsRelayFloodIsCutToItsBudget) {
    LiveServer server;
    RawPlayer a(server, 'a'), b(server, 'b');
    for (int i = 0; i < 2000; ++i) a.Say({static_cast<std::uint8_t>(i)});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int relayed = Count(b.socket.Drain(), 40);
    EXPECT_GE(relayed, 200);
    EXPECT_LE(relayed, 400);
    server.Stop();
    EXPECT_GE(server.Counters().relayLimited, 1600u);
}

TEST(RealtimeHardening, APlayerWhoseAddressChangesKeepsTheSeatWithinTwoSeconds) {
    LiveServer server;
    auto owned = std::make_unique<MovableSocket>();
    MovableSocket* moving = owned.get();
    Messenger a(std::move(owned)), b;
    int heardByA = 0;
    std::vector<std::uint8_t> device(32, 'm');
    a.Start(device, server.Where(), [&](Error e, std::int8_t, BufferReader&, std::uint8_t) {
        if (e == Error::NoError) ++heardByA;
    });
    device.assign(32, 'n');
    b.Start(device, server.Where(), nullptr);
    auto frames = [&](auto done, double seconds) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        BufferWriter w(8);
        w.AppendByte(1);
        while (Clock::now() < until) {
            // As Radio does: a session that lost its token logs in again at once.
            for (Messenger* m : {&a, &b})
                if (!m->Loggedin()) m->Login(nullptr);
            if (b.Room() >= 0) b.SendUnreliable(Target::Other, w, -1);
            if (a.Room() >= 0) a.SendUnreliable(Target::Other, w, -1);
            a.Update(0.016f);
            b.Update(0.016f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        return done();
    };
    ASSERT_TRUE(frames([&] { return a.Loggedin() && b.Loggedin(); }, 3));
    a.JoinRoom(0, nullptr);
    b.JoinRoom(0, nullptr);
    ASSERT_TRUE(frames([&] { return a.Room() == 0 && b.Room() == 0 && heardByA > 0; }, 3));
    const auto seat = a.Index();
    const auto id = a.Id();

    moving->Move();
    const auto moved = Clock::now();
    heardByA = 0;
    ASSERT_TRUE(frames([&] { return heardByA > 0; }, 3));
    const double took = std::chrono::duration<double>(Clock::now() - moved).count();
    EXPECT_LT(took, 2.0);
    EXPECT_EQ(a.Room(), 0);
    EXPECT_EQ(a.Index(), seat);
    EXPECT_EQ(a.Id(), id);
    a.Stop();
    b.Stop();
    server.Stop();
    EXPECT_EQ(server.Counters().moves, 1u);
}

TEST(RealtimeHardening, AGarbageFloodLosesNoHonestRoundTrip) {
    LiveServer server;
    RawPlayer a(server, 'a'), b(server, 'b');
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        std::vector<std::unique_ptr<dorvek::test::RawUdp>> ports;
        for (int i = 0; i < 64; ++i) ports.push_back(std::make_unique<dorvek::test::RawUdp>());
        Bytes garbage = Encoded(protocol::PingRequest{{99, 1, -1, -1}, 0});
        Bytes junk(40, 0x77);
        for (int i = 0; flooding && i < 200000; ++i)
            ports[static_cast<std::size_t>(i % 64)]->SendTo(server.Port(), i % 2 ? garbage : junk);
    });
    // 200 round trips a -> server -> b -> server -> a under the flood; each must come back.
    int lost = 0;
    for (std::uint16_t i = 0; i < 200; ++i) {
        const Bytes ping = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
        a.Say(ping);
        auto got = b.socket.Receive(1000);
        if (!got) {
            ++lost;
            continue;
        }
        b.Say(ping);
        got = a.socket.Receive(1000);
        lost += !got;
    }
    flooding = false;
    flood.join();
    EXPECT_EQ(lost, 0);
}
