// The in-play HUD's rules: the controls' smoothing and steering sum, the banner's countdown windows,
// the minimap's rim, the ranking panel's height and its reward rows.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/scene/Node.h"
#include "game/gameplay/GameMission.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/State_Playing.h"
#include "game/gameplay/UiLeaderboard.h"
#include "game/gameplay/UiMap.h"
#include "game/gameplay/UiMapGround.h"
#include "game/gameplay/UiPlayingControl.h"
#include "game/gameplay/UiPlayingInput.h"
#include "game/gameplay/UiPlayingMissionTitle.h"
#include "game/session/PlayInfo.h"

namespace game {
namespace {

class PlayingHudTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::Init();
        UiPlayingInput::ResetAll();
    }
    void TearDown() override {
        engine::Engine::Reset();
        GameMissionLogic::ResetForTests();
        PlayInfo::ResetForTests();
        UiPlayingInput::ResetAll();
    }
    UiPlayingControl* Control(UiPlayingControl::Type type) {
        auto n = engine::Node::Create("Control");
        nodes.push_back(n);
        auto* c = n->AddComponent<UiPlayingControl>();
        c->type = type;
        return c;
    }
    std::vector<std::shared_ptr<engine::Node>> nodes;
};

TEST_F(PlayingHudTest, ControlsRiseAndFallSmoothlyAndOppositeSteeringCancels) {
    auto* left = Control(UiPlayingControl::Type::Left);
    auto* right = Control(UiPlayingControl::Type::Right);
    // 30 steps of 0.02 s hold both sides for 0.6 s, enough to reach the limit of 1. Left counts
    // downwards, so the steering sum is a plain addition.
    for (int i = 0; i < 30; ++i) {
        left->UpdateValue(true, 0.02f);
        right->UpdateValue(true, 0.02f);
    }
    EXPECT_FLOAT_EQ(UiPlayingInput::Left, -1.0f);
    EXPECT_FLOAT_EQ(UiPlayingInput::Right, 1.0f);
    EXPECT_FLOAT_EQ(UiPlayingInput::Left + UiPlayingInput::Right, 0.0f);

    auto* throttle = Control(UiPlayingControl::Type::Throttle);
    // One step from 0 shows the rate of the rise before the limit at 1 hides it.
    throttle->UpdateValue(true, 0.1f);
    EXPECT_NEAR(UiPlayingInput::Throttle, 0.1f * UiPlayingControl::ButtonSensitivity, 1e-5f);
    for (int i = 0; i < 20; ++i) throttle->UpdateValue(true, 0.05f);
    EXPECT_FLOAT_EQ(UiPlayingInput::Throttle, 1.0f);
    // Released, it falls at the gravity rate rather than dropping to 0.
    throttle->UpdateValue(false, 0.1f);
    EXPECT_NEAR(UiPlayingInput::Throttle, 1.0f - 0.1f * UiPlayingControl::ButtonGravity, 1e-5f);
    // Two more seconds of release: the fall has to stop at 0 and not run on below it.
    for (int i = 0; i < 40; ++i) throttle->UpdateValue(false, 0.05f);
    EXPECT_FLOAT_EQ(UiPlayingInput::Throttle, 0.0f);

    // Both steering values were last driven to their limits, so the zeros below come from the
    // reset.
    UiPlayingInput::ResetAll();
    EXPECT_EQ(UiPlayingInput::Left, 0.0f);
    EXPECT_EQ(UiPlayingInput::Right, 0.0f);
}

TEST_F(PlayingHudTest, TheBannerCountsOnlyTheLastSecondsOfARestOrACompetition) {
    const GameMission rest(MissionType::Free, 40, 0, 0, 0), soccer(MissionType::Soccer, 120, 5, 1, 1),
        waiting(MissionType::WaitForPlayers, 0, 0, 0, 0);
    struct Case {
        const GameMission* mission;
        // A child of -1 means no countdown is shown. The rest counts from 5 and not at 6, the
        // competition counts at 10 and not yet at 12, and waiting for players shows none even at
        // 3.
        int remained, child;
    } cases[] = {
        {&rest, 4, UiPlayingMissionTitle::StartingChild},
        {&rest, 5, UiPlayingMissionTitle::StartingChild},
        {&rest, 6, -1},
        {&soccer, 12, -1},
        {&soccer, 10, UiPlayingMissionTitle::EndingChild},
        {&soccer, 1, UiPlayingMissionTitle::EndingChild},
        {&waiting, 3, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UiPlayingMissionTitle::CountdownChild(*c.mission, c.remained), c.child)
            << MissionTypeName(c.mission->Type) << " " << c.remained;
}

TEST_F(PlayingHudTest, MapIconsStickToTheRim) {
    struct Case {
        glm::vec2 origin, object, expected;
    } cases[] = {
        {{0, 0}, {200, 0}, {135, 0}},   // a car 200 m east sits on the rim
        {{10, 10}, {60, 10}, {50, 0}},  // inside the rim: one unit per metre
        {{0, 0}, {0, -500}, {0, -135}},
        {{0, 0}, {300, 300}, {95.459f, 95.459f}},
    };
    for (const auto& c : cases) {
        const glm::vec2 d = UiMap::Offset(c.origin, c.object);
        EXPECT_NEAR(d.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(d.y, c.expected.y, 1e-3f);
    }
    // The map turns with the car: what lies ahead is up, what lies to its right is right.
    constexpr float kEast = 1.5707963f;
    struct Turned {
        float heading;
        glm::vec2 object, expected;
    } turned[] = {
        {kEast, {100, 0}, {0, 100}},    // heading east, a place east: straight up
        {kEast, {0, -100}, {100, 0}},   // heading east, a place south: on the right
        {kEast, {0, 100}, {-100, 0}},   // north: on the left
        {-kEast, {100, 0}, {0, -100}},  // heading west, a place east: behind
    };
    for (const auto& c : turned) {
        const glm::vec2 d = UiMap::Offset({0, 0}, c.object, c.heading);
        EXPECT_NEAR(d.x, c.expected.x, 1e-3f) << c.heading;
        EXPECT_NEAR(d.y, c.expected.y, 1e-3f) << c.heading;
    }
}

TEST_F(PlayingHudTest, MapGroundDotsShowOnlyWhollyInsideTheRim) {
    struct Case {
        glm::vec2 at;
        float diameter;
        bool shown;
    } cases[] = {
        {{0, 0}, 16, true},
        {{0, UiMap::Rim - 8}, 16, true},   // touching the rim from inside
        {{0, UiMap::Rim - 7}, 16, false},  // a metre over it
        {{-100, -100}, 10, false},         // 141 m off
        {{60, 60}, 40, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UiMapGround::InsideRim(c.at, c.diameter), c.shown) << c.at.x << "," << c.at.y;
    // The generator's drawing: roads and areas in colours it names.
    const auto& map = UiMapGround::Map();
    EXPECT_GE(map.dots.size(), 300u);
    EXPECT_GE(map.colours.size(), 5u);
    for (const auto& d : map.dots) EXPECT_GE(d.diameter, 7.0f);
}

TEST_F(PlayingHudTest, RankingPanelHeightAndRewardRows) {
    // Both heights fit 28 for the header and 28 a row with at most eight rows: 28 + 3 * 28 = 112,
    // and twelve players give 28 + 8 * 28 = 252.
    EXPECT_FLOAT_EQ(UiLeaderboard::PanelHeight(3), 112.0f);
    EXPECT_FLOAT_EQ(UiLeaderboard::PanelHeight(12), 252.0f);

    // A reward row for rank 2 with only two players shows nothing; a third player at 0 still nothing.
    const GameMission bowling(MissionType::Bowling, 90, 5, 1, 1);
    // The logic is handed the address of a local mission, so the pointer is set back to null
    // before the test returns.
    GameMissionLogic::SetCurrentForTests(&bowling);
    auto n = engine::Node::Create("Reward");
    auto* row = n->AddComponent<UiLeaderboardReward>();
    // Ranks count from 0, so this row belongs to the third player.
    row->rank = 2;
    PlayInfo::players.push_back(std::make_shared<Player>());
    PlayInfo::players[0]->stats.score = 3;
    PlayInfo::players[1]->stats.score = 2;
    EXPECT_EQ(row->Compute().coins, 0);
    PlayInfo::players.push_back(std::make_shared<Player>());
    EXPECT_EQ(row->Compute().coins, 0);
    // The third player now has a score above 0, and that alone makes the row show its reward.
    PlayInfo::players[2]->stats.score = 1;
    const auto shown = row->Compute();
    EXPECT_GT(shown.coins, 0);
    EXPECT_EQ(shown.golds, 1);
    GameMissionLogic::SetCurrentForTests(nullptr);
}

TEST_F(PlayingHudTest, SpeedIsShownRoundedHalvesToEven) {
    struct Case {
        float kmh;
        const char* text;
    } cases[] = {{0.4f, "0"}, {2.5f, "2"}, {3.5f, "4"}, {99.6f, "100"}};
    // Halves go to the even neighbour: 2.5 gives 2, where rounding halves up would give 3, while
    // 3.5 gives 4.
    for (const auto& c : cases) EXPECT_EQ(State_Playing::SpeedText(c.kmh), c.text) << c.kmh;
}

}  // namespace
}  // namespace game
