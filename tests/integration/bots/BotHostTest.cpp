// The bot host against the real dorvek-realtime on 127.0.0.1: rooms with a human fill to N, bots
// make way for arriving humans and leave with the last one, and a human sees what the game would
// see of them (introductions with a marked name, a greeting line, cars driving near it).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "framework/network/Messenger.h"
#include "game/bots/BotHost.h"
#include "game/cars/CarModel.h"
#include "game/gameplay/PlayerMeta.h"
#include "game/online/RoomPayloads.h"
#include "tests/support/RealtimeDaemon.h"

namespace game::bots {
namespace {

using Dorvek::Network::BufferReader;
using Dorvek::Network::BufferWriter;
using Dorvek::Network::Target;
using Dorvek::Network::Internal::Messenger;
using dorvek::protocol::Error;

// A human player reduced to its realtime behaviour: joins the room the server picks, introduces
// itself like the game (Welcome to each newcomer), shows a parked car, or drives at `position`.
struct Human {
    explicit Human(std::uint16_t port, char tag) {
        std::array<std::uint8_t, dorvek::protocol::kDeviceIdSize> device{};
        device.fill(static_cast<std::uint8_t>(tag));
        messenger.Start(
            device, engine::UdpAddress::Loopback(port),
            [this](Error, std::int8_t sender, BufferReader& r, std::uint8_t n) { Received(sender, r, n); });
        messenger.Login([this](Error e) {
            if (e == Error::NoError)
                messenger.JoinRoom(-1, [this](Error j, std::int16_t r, std::int8_t) {
                    if (j == Error::NoError) room = r;
                });
        });
    }
    void Received(std::int8_t sender, BufferReader& r, std::uint8_t n) {
        const auto bytes = r.Bytes().subspan(static_cast<std::size_t>(r.Posision()), n);
        std::string why;
        const auto type = RoomPayloads::Validate(bytes, RoomPayloads::GameChecks(), why);
        if (!type) {
            ++dropped;
            return;
        }
        if (met.insert(sender).second) Send(RadioMessageType::Welcome, sender);
        BufferReader body;
        body.Reset(bytes);
        body.Advance(1);
        if (*type == RadioMessageType::Welcome || *type == RadioMessageType::Meta)
            names.insert(RoomPayloads::ReadName(body));
        if (*type == RadioMessageType::ChatId) ++chats;
        if (*type == RadioMessageType::InPlaying) {
            const auto m = RoomPayloads::ReadInPlaying(body);
            const glm::vec2 d(m.position.x - position.x, m.position.z - position.z);
            nearestBot = std::min(nearestBot, glm::length(d));
            fastestBot = std::max(fastestBot, glm::length(m.velocity) * 3.6f);
            ++motions;
        }
    }
    void Send(RadioMessageType type, std::int8_t to) {
        PlayerMeta meta;
        meta.name = "Human";
        RoomPayloads::WriteMeta(w, type, meta);
        messenger.SendReliable(to, w);
    }
    void Update(double now, float dt) {
        messenger.Update(dt);
        if (room < 0 || now < next) return;
        next = now + (driving ? 1.0 / 15.0 : 1.0);
        if (now >= nextPing) {
            nextPing = now + 1.0;
            messenger.SendPing(nullptr);
        }
        if (driving) {
            RoomPayloads::Motion m;
            m.position = position;
            RoomPayloads::WriteInPlaying(w, m);
        } else {
            CarModel car;
            car.id = 0;
            RoomPayloads::WriteCarModel(w, RadioMessageType::InGarage, car);
        }
        messenger.SendUnreliable(Target::Other, w, -1);
    }
    void Quit() {
        messenger.Stop();
        room = -1;
    }

    Messenger messenger;
    BufferWriter w{256};
    int room = -1;
    bool driving = false;
    glm::vec3 position{40.0f, 0.6f, -25.0f};
    double next = 0, nextPing = 0;
    std::set<std::int8_t> met;
    std::set<std::string> names;
    int chats = 0, motions = 0, dropped = 0;
    float nearestBot = 1e9f, fastestBot = 0.0f;
};

class BotHostRoom : public ::testing::Test {
  protected:
    void SetUp() override {
        port = daemon.Port();
        ASSERT_NE(port, 0);
        BotHostConfig config;
        config.server = engine::UdpAddress::Loopback(port);
        config.fill = 4;
        config.seed = 7;
        host = std::make_unique<BotHost>(config);
    }
    // Steps the host and the humans until `done` holds or `seconds` pass; the seconds it took.
    double RunUntil(const std::function<bool()>& done, double seconds) {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            clock += 0.01;
            host->Update(clock, 0.01f);
            for (auto& h : humans) h->Update(clock, 0.01f);
            if (done() || t > seconds) return t;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    Human& AddHuman(char tag) {
        humans.push_back(std::make_unique<Human>(port, tag));
        return *humans.back();
    }

    dorvek::test::RealtimeDaemon daemon{{"--listen", "127.0.0.1:0", "--rooms", "4"}};
    std::uint16_t port = 0;
    std::unique_ptr<BotHost> host;
    std::vector<std::unique_ptr<Human>> humans;
    double clock = 0;
};

TEST_F(BotHostRoom, FillsToNMakesWayForHumansAndLeavesWithTheLast) {
    // No human anywhere: no bot.
    RunUntil([] { return false; }, 1.5);
    EXPECT_EQ(host->BotCount(), 0);

    Human& first = AddHuman('a');
    ASSERT_LT(RunUntil([&] { return first.room >= 0 && host->SeatedBots(first.room) == 3; }, 10.0), 10.0);
    const int room = first.room;

    // The human meets every bot as the game would: marked names and a greeting each.
    RunUntil([&] { return first.names.size() >= 3 && first.chats >= 3; }, 5.0);
    EXPECT_GE(first.names.size(), 3u);
    for (const auto& name : first.names) EXPECT_TRUE(IsBotName(name)) << name;
    EXPECT_GE(first.chats, 3);
    EXPECT_EQ(first.dropped, 0);

    // Once the human drives, the bots drive around it.
    first.driving = true;
    RunUntil([&] { return first.motions > 60; }, 6.0);
    EXPECT_GT(first.motions, 60);
    EXPECT_LT(first.nearestBot, BotDriver::kMaxDistance);

    // A second human takes the seat of a bot.
    Human& second = AddHuman('b');
    RunUntil([&] { return second.room >= 0 && host->SeatedBots(room) == 2; }, 10.0);
    EXPECT_EQ(second.room, room);
    EXPECT_EQ(host->SeatedBots(room), 2);
    EXPECT_EQ(host->Humans().at(room), 2);

    // Both humans go: so do the bots, and nobody else got any.
    first.Quit();
    second.Quit();
    RunUntil([&] { return host->BotCount() == 0; }, 10.0);
    EXPECT_EQ(host->BotCount(), 0);
}

}  // namespace
}  // namespace game::bots
