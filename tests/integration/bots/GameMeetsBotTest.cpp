// The game's room logic (its Radio facade on a real socket) and a bot meet in a room of the real
// dorvek-realtime on 127.0.0.1: each learns the other by name through the one handshake both run,
// the game shows the bot's greeting, and a payload from an older peer that speaks bare datagrams is
// judged once in each client: one log line in the game, one in the bot.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/scene/Node.h"
#include "framework/network/Radio.h"
#include "game/bots/BotClient.h"
#include "game/online/RadioChatLogic.h"
#include "game/online/RadioLogic.h"
#include "game/online/UiChatLog.h"
#include "game/session/PlayInfo.h"
#include "tests/framework/network/NetTestSupport.h"
#include "tests/support/LoneBot.h"
#include "tests/support/RawPlayer.h"
#include "tests/support/RealtimeDaemon.h"

namespace game::bots {
namespace {

using Dorvek::Network::Radio;

struct RecordingChatLog : UiChatLog {
    std::vector<std::string> lines;
    void AddChat(const std::string& name, const std::string& line) override {
        lines.push_back(name + ": " + line);
    }
};

class GameMeetsBot : public ::testing::Test {
  protected:
    void SetUp() override {
        port = daemon.Port();
        ASSERT_NE(port, 0);
        // The bot's room runs in an engine space of its own; the game's room logic in this test's.
        lone = std::make_unique<dorvek::test::LoneBot>(port, 3u);
        bot = lone->client.get();
        PlayInfo::player->meta.name = "Ava";
        Radio::ResetForTests();
        game = engine::Node::Create("RadioLogic");
        game->AddComponent<RadioLogic>();
        chat = engine::Node::Create("Chat");
        chatLog = chat->AddComponent<RecordingChatLog>();
    }
    void TearDown() override {
        chat.reset();
        game.reset();
        Radio::ResetForTests();
        lone.reset();
    }
    // Steps the bot's room, the game's frame and the bot until `done` or `seconds` of real time.
    bool Run(double seconds, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            now += 0.01;
            lone->world->Step(now, 0.01f);
            engine::Engine::Step(0.01f);  // the game's own space
            bot->Update(now, 0.01f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    dorvek::test::RealtimeDaemon daemon{{"--listen", "127.0.0.1:0", "--rooms", "4"}};
    std::uint16_t port = 0;
    std::unique_ptr<dorvek::test::LoneBot> lone;
    BotClient* bot = nullptr;
    std::shared_ptr<engine::Node> game, chat;
    RecordingChatLog* chatLog = nullptr;
    double now = 0;
};

TEST_F(GameMeetsBot, EachKnowsTheOtherAndAnOlderPeersBadPayloadIsOneLineInEach) {
    ASSERT_TRUE(Run(10.0, [&] { return bot->GetState() == BotClient::State::Seated; }));
    const std::vector<std::uint8_t> device(32, 'G');
    Radio::Connect("127.0.0.1:" + std::to_string(port), device);
    // The server seats the game where the bot already sits.
    ASSERT_TRUE(Run(10.0, [&] { return Radio::RoomId() == 0; })) << "room " << Radio::RoomId();
    const int gameSeat = Radio::PlayerId();
    const int botSeat = bot->Seat();
    const std::string shownBot = RadioLogic::ShownName(lone->identity.name);
    const std::string greeting = shownBot + ": " + RadioChatLogic::GetMessage(0, 0);
    auto met = [&] {
        const PlayerPtr seen = RadioLogic::FindPlayer(botSeat);
        return seen && seen->meta.name == shownBot && bot->SeesHuman(gameSeat) && !chatLog->lines.empty();
    };
    ASSERT_TRUE(Run(15.0, met)) << "the game sees "
                                << (RadioLogic::FindPlayer(botSeat) ? "the bot" : "nobody")
                                << ", the bot was welcomed: " << bot->Welcomed(gameSeat);
    EXPECT_EQ(chatLog->lines, std::vector<std::string>{greeting});

    // An older peer speaks bare datagrams into the room: a motion cut short.
    dorvek::test::LogRecorder log;
    dorvek::test::RawPlayer older(port, dorvek::test::LoginOf('o'), 0);
    ASSERT_EQ(older.header.room, 0);
    const int olderSeat = older.header.index;
    const int gameDropped = RadioLogic::DroppedPayloads();
    older.Say({12, 0, 0});
    ASSERT_TRUE(Run(5.0, [&] { return RadioLogic::DroppedPayloads() > gameDropped && bot->Dropped() > 0; }));
    Run(0.3, [] { return false; });
    const std::string why = " Dropped a payload from player " + std::to_string(olderSeat) +
                            ": InPlaying of 3 bytes instead of 23";
    EXPECT_EQ(log.CountContaining("Dropped a payload"), 2);
    EXPECT_EQ(log.CountContaining("[RadioLogic]" + why), 1);
    EXPECT_EQ(log.CountContaining("[Bots] " + lone->identity.name + why), 1);
    EXPECT_EQ(chatLog->lines.size(), 1u);
}

}  // namespace
}  // namespace game::bots
