// The mission component inside the frame loop, and the allocation-free Stats path.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/scene/Node.h"
#include "game/account/TimeManager.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"
#include "tests/game/gameplay/PlaySessionFakes.h"
#include "tests/support/AllocationCounter.h"

namespace game {
namespace {

class MissionLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::Init();
        TimeManager::ResetForTests();
        TimeManager::SetDeviceClockForTests([this] { return now; });
        auto room = std::make_unique<test::FakeRoom>();
        room->onSend = [this](const Dorvek::Network::BufferWriter& w) {
            ++sent;
            lastLength = w.Length();
        };
        session.SetRoomChannel(std::move(room));
    }
    void TearDown() override {
        engine::Engine::Reset();
        GameMissionLogic::ResetForTests();
        PlayInfo::ResetForTests();
        TimeManager::ResetForTests();
    }
    PlaySession session;
    std::int64_t now = 45;
    int sent = 0;
    int lastLength = 0;
};

TEST_F(MissionLoopTest, PassesRunTwiceASecondAndSurviveAFailingSubscriber) {
    int announced = 0;
    GameMissionLogic::OnNextMission().Add([&](const GameMission&) {
        ++announced;
        throw std::runtime_error("a broken mission sound");
    });
    auto node = engine::Node::Create("Playground");
    node->AddComponent<GameMissionLogic>();
    // Created: the first update has run, nothing is sent before the first half second.
    EXPECT_EQ(GameMissionLogic::Current(), &GameMissionLogic::Missions()[1]);
    EXPECT_EQ(announced, 1);
    // Passes half a second apart fall at about 0.5, 1.0, 1.5 and 2.0 s. Adding up steps of 0.05f
    // may push the last one past the end, so three or four sends are accepted.
    engine::Engine::Advance(2.1, 0.05f);
    EXPECT_GE(sent, 3);
    EXPECT_LE(sent, 4);
    EXPECT_EQ(lastLength, 6);
    EXPECT_EQ(GameMissionLogic::RemainedTime(), 55);

    now = 100;  // the rest after Speedroad
    engine::Engine::Advance(0.6, 0.05f);
    EXPECT_EQ(GameMissionLogic::Current()->Type, MissionType::Free);
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(GameMissionLogic::RemainedTime(), 40);

    // The loop ends with the playground.
    const int before = sent;
    // Two more seconds would bring about four sends if the loop outlived its node.
    engine::Destroy(node.get());
    engine::Engine::Advance(2.0, 0.05f);
    EXPECT_EQ(sent, before);
}

TEST_F(MissionLoopTest, SteadyPassesDoNotAllocate) {
    for (int i = 0; i < 15; ++i) {
        auto p = std::make_shared<Player>();
        p->stats.score = static_cast<float>(i % 4);
        PlayInfo::players.push_back(p);
    }
    // The component is built without a node, so passes run only where the test calls Pass. The
    // scores above repeat every four players, which gives the ranking plenty of ties to handle.
    GameMissionLogic logic;
    now = 1790;    // inside the Drift competition
    logic.Pass();  // enters it (announcing a mission may allocate; the steady passes must not)
    dorvek::test::AllocationScope scope;
    // One send from the entering pass and ten from here make the 11 below. The last drift is 1.25
    // * 9 = 11.25, so the text was still being refreshed while nothing was allocated.
    for (int i = 0; i < 10; ++i) {
        PlayInfo::player->stats.drift = 1.25f * static_cast<float>(i);
        logic.Pass();
    }
    EXPECT_EQ(scope.Count(), 0);
    EXPECT_EQ(sent, 11);
    EXPECT_EQ(PlayInfo::player->stats.Score, "11.25");
}

}  // namespace
}  // namespace game
