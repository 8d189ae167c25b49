// The bot host against the real dorvek-realtime on 127.0.0.1: rooms with a human fill to N, bots
// make way for arriving humans and leave with the last one, and a human sees what the game would
// see of them (introductions with a marked name, a greeting line, cars that drive).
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
#include "game/online/RoomPayloads.h"
#include "game/records/CarModel.h"
#include "game/session/PlayerMeta.h"
#include "server/common/PrivateCode.h"
#include "tests/support/RealtimeDaemon.h"
#include "tests/support/RoomHuman.h"

namespace game::bots {
namespace {

using dorvek::test::RoomHuman;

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
    RoomHuman& AddHuman(char tag) {
        humans.push_back(std::make_unique<RoomHuman>(port, tag));
        return *humans.back();
    }

    dorvek::test::RealtimeDaemon daemon{{"--listen", "127.0.0.1:0", "--rooms", "4"}};
    std::uint16_t port = 0;
    std::unique_ptr<BotHost> host;
    std::vector<std::unique_ptr<RoomHuman>> humans;
    double clock = 0;
};

TEST_F(BotHostRoom, FillsToNMakesWayForHumansAndLeavesWithTheLast) {
    // No human anywhere: no bot.
    RunUntil([] { return false; }, 1.5);
    EXPECT_EQ(host->BotCount(), 0);

    RoomHuman& first = AddHuman('a');
    ASSERT_LT(RunUntil([&] { return first.room >= 0 && host->SeatedBots(first.room) == 3; }, 10.0), 10.0);
    const int room = first.room;

    // The human meets every bot as the game would: marked names and a greeting each.
    RunUntil([&] { return first.names.size() >= 3 && first.chats >= 3; }, 5.0);
    EXPECT_GE(first.names.size(), 3u);
    for (const auto& name : first.names) EXPECT_TRUE(IsBotName(name)) << name;
    EXPECT_GE(first.chats, 3);
    EXPECT_EQ(first.dropped, 0);

    // Once the human drives, the bots drive their cars in the room's playground.
    first.driving = true;
    RunUntil([&] { return first.motions > 60; }, 6.0);
    EXPECT_GT(first.motions, 60);
    EXPECT_GT(first.fastestBot, 10.0f);
    // It parks again: so do they, and their motion stops.
    first.driving = false;
    const int parkedBefore = first.parked;
    RunUntil([&] { return first.parked >= parkedBefore + 6; }, 8.0);
    EXPECT_GE(first.parked, parkedBefore + 6);
    const int motionsParked = first.motions;
    RunUntil([] { return false; }, 0.5);
    EXPECT_EQ(first.motions, motionsParked);

    // A second human takes the seat of a bot.
    RoomHuman& second = AddHuman('b');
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

TEST_F(BotHostRoom, FillsAPrivateRoomOnlyToTheBotsItsCreatorAskedFor) {
    // Ava makes a private room for two bots before the host looks (it would serve her public room else).
    RoomHuman& ava = AddHuman('a');
    auto step = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i) {
            clock += 0.01;
            for (auto& h : humans) h->Update(clock, 0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    };
    ASSERT_TRUE(step([&] { return ava.room >= 0; }));
    std::string code;
    ava.messenger.ReservePrivateRoom(
        2, [&](dorvek::protocol::Error e, std::int16_t r, std::int8_t, const std::string& c) {
            if (e == dorvek::protocol::Error::NoError) ava.room = r, code = c;
        });
    ASSERT_TRUE(step([&] { return !code.empty(); }));
    const int room = ava.room;
    ASSERT_GE(room, 4) << "private rooms follow the public ones";

    // Two bots, not the three a public room with one human gets from a fill of 4.
    ASSERT_LT(RunUntil([&] { return host->SeatedBots(room) == 2; }, 10.0), 10.0);
    RunUntil([] { return false; }, 2.0);
    EXPECT_EQ(host->SeatedBots(room), 2);

    // A friend comes by the code: still two bots (the wish is a count of bots, not of players).
    RoomHuman& ben = AddHuman('b');
    ASSERT_TRUE(step([&] { return ben.room >= 0; }));
    bool benIn = false;
    ben.messenger.JoinPrivateRoom(*dorvek::protocol::NormalisePrivateCode(code),
                                  [&](dorvek::protocol::Error e, std::int16_t r, std::int8_t) {
                                      if (e == dorvek::protocol::Error::NoError) ben.room = r, benIn = true;
                                  });
    ASSERT_TRUE(step([&] { return benIn; }));
    EXPECT_EQ(ben.room, room);
    RunUntil([] { return false; }, 2.0);
    EXPECT_EQ(host->SeatedBots(room), 2);

    // Both go: the room closes and its bots leave it.
    ava.Quit();
    ben.Quit();
    RunUntil([&] { return host->BotCount() == 0; }, 10.0);
    EXPECT_EQ(host->BotCount(), 0);
}

}  // namespace
}  // namespace game::bots
