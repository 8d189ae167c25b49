// One bot against a stand-in for the realtime server on 127.0.0.1 that seats it and relays what a
// test writes: the bot introduces itself with the game's handshake, byte for byte, and drops every
// payload that is malformed or comes from no other seat of its room, each with one log line.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/network/BufferWriter.h"
#include "game/bots/BotClient.h"
#include "game/online/RoomPayloads.h"
#include "game/records/CarModel.h"
#include "server/common/Messages.h"
#include "tests/framework/network/NetTestSupport.h"
#include "tests/support/LoneBot.h"
#include "tests/support/RawPlayer.h"

namespace game::bots {
namespace {

namespace proto = dorvek::protocol;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int8_t kBotSeat = 2;

// Logs the bot in, seats it in room 0 at kBotSeat, acknowledges its reliable messages and keeps each
// one once by its target, and relays the test's payloads to it with any sender byte.
struct StandInServer {
    void Pump() {
        std::uint16_t from = 0;
        while (auto d = socket.ReceiveFrom(from)) {
            client = from;
            Answer(*d);
        }
    }
    void Answer(const Bytes& d) {
        proto::LoginRequest login;
        proto::JoinRequest join;
        proto::PingRequest ping;
        proto::ReliableRequest reliable;
        if (proto::Decode(d, login)) {
            proto::LoginReply reply{77, 3, -1, -1, 0};
            Send(dorvek::test::Encoded(proto::Seal(reply, proto::kDevelopmentChecksumKey)));
        } else if (proto::Decode(d, join)) {
            Send(dorvek::test::Encoded(proto::JoinReply{0, kBotSeat, 0}));
        } else if (proto::Decode(d, ping)) {
            Send(dorvek::test::Encoded(proto::PingReply{ping.clientTime, 1767225600, 0}));
        } else if (proto::Decode(d, reliable)) {
            if (acked.insert({reliable.target, reliable.ack}).second)
                reliableTo[reliable.target].emplace_back(reliable.payload.begin(), reliable.payload.end());
            Send(dorvek::test::Encoded(proto::ReliedRelay{reliable.target, reliable.ack}));
        }
    }
    void Send(const Bytes& datagram) const { socket.SendTo(client, datagram); }
    void Relay(std::int8_t sender, const Bytes& payload) const {
        Send(dorvek::test::Encoded(proto::UnreliableRelay{sender, payload}));
    }
    void RelayReliable(std::int8_t sender, const Bytes& payload) {
        Send(dorvek::test::Encoded(proto::ReliableRelay{sender, ++ack, payload}));
    }

    dorvek::test::RawUdp socket;
    std::uint16_t client = 0;
    std::uint8_t ack = 0;
    std::set<std::pair<int, int>> acked;
    std::map<int, std::vector<Bytes>> reliableTo;
};

Bytes Named(std::uint8_t type, const std::string& name) {
    Bytes b{type, static_cast<std::uint8_t>(name.size())};
    b.insert(b.end(), name.begin(), name.end());
    return b;
}

class BotClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        lone = std::make_unique<dorvek::test::LoneBot>(server.socket.Port(), 5u);
        bot = lone->client.get();
        name = lone->identity.name;
    }
    void TearDown() override { lone.reset(); }
    // Runs the bot and the server until `done` holds or `seconds` of real time pass.
    bool Run(double seconds, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            now += 0.005;
            bot->Update(now, 0.005f);
            server.Pump();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    void Wait(double seconds) {
        Run(seconds, [] { return false; });
    }
    std::size_t ReliableTo(int seat) { return server.reliableTo[seat].size(); }

    StandInServer server;
    std::unique_ptr<dorvek::test::LoneBot> lone;
    BotClient* bot = nullptr;
    std::string name;
    double now = 0;
};

TEST_F(BotClientTest, IntroducesItselfAsTheGameDoesAndDropsWhatNoOtherSeatCouldSend) {
    ASSERT_TRUE(Run(5.0, [&] { return bot->GetState() == BotClient::State::Seated; }));
    ASSERT_EQ(bot->Seat(), kBotSeat);
    Dorvek::Network::BufferWriter w(64);
    CarModel car;
    car.id = 0;
    RoomPayloads::WriteCarModel(w, RadioMessageType::InGarage, car);
    const Bytes parked(w.Bytes().begin(), w.Bytes().begin() + w.Length());

    // Ava on seat 4 is first heard by her parked car: the bot welcomes her. Her Welcome gets its Meta,
    // Stats and greeting, each once.
    server.Relay(4, parked);
    ASSERT_TRUE(Run(3.0, [&] { return ReliableTo(4) == 1; }));
    server.RelayReliable(4, Named(1, "Ava"));
    ASSERT_TRUE(Run(5.0, [&] { return ReliableTo(4) == 4; }));
    Wait(0.6);
    const auto& sent = server.reliableTo[4];
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], Named(1, name));
    EXPECT_EQ(sent[1], Named(2, name));
    ASSERT_EQ(sent[2].size(), 6u);
    EXPECT_EQ(sent[2][0], 3);
    EXPECT_EQ(sent[3], (Bytes{20, 0, 0}));
    EXPECT_TRUE(bot->Welcomed(4));
    EXPECT_TRUE(bot->SeesHuman(4));
    EXPECT_FALSE(bot->Welcomed(5));

    // Malformed, from our own seat, from no seat of a room: each dropped with one line.
    dorvek::test::LogRecorder log;
    server.Relay(4, {12, 0, 0});
    server.Relay(kBotSeat, parked);
    server.Relay(20, parked);
    ASSERT_TRUE(Run(2.0, [&] { return bot->Dropped() == 3; }));
    Wait(0.2);
    EXPECT_EQ(bot->Dropped(), 3);
    const std::string from = "[Bots] " + name + " Dropped a payload from player ";
    EXPECT_EQ(log.CountContaining("Dropped a payload"), 3);
    EXPECT_EQ(log.CountContaining(from + "4: InPlaying of 3 bytes instead of 23"), 1);
    EXPECT_EQ(log.CountContaining(from + "2: our own seat"), 1);
    EXPECT_EQ(log.CountContaining(from + "20: no seat of the room"), 1);
    EXPECT_EQ(ReliableTo(kBotSeat) + ReliableTo(20), 0u) << "a foreign sender was met";

    // Ava's game restarted on her seat: introduced again, answered again, and not welcomed twice.
    server.RelayReliable(4, Named(1, "Ava"));
    ASSERT_TRUE(Run(5.0, [&] { return ReliableTo(4) == 7; }));
    Wait(0.6);
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(std::vector(sent.begin() + 4, sent.end()), std::vector(sent.begin() + 1, sent.begin() + 4));
}

}  // namespace
}  // namespace game::bots
