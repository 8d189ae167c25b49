// The in-play ranking panel on the real playing screen: its background is as tall as the header and the
// rows it shows, hangs from the top of its place (which the controls keep clear of at its tallest),
// and goes with that place under the left-handed mirror, in landscape and in portrait.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/GameManager.h"
#include "framework/localization/Extensions.h"
#include "framework/localization/LocalKit.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/UiLeaderboard.h"
#include "game/session/PlayInfo.h"
#include "game/settings/ControlSettings.h"
#include "tests/engine/ui/UiTestSupport.h"
#include "tests/game/gameplay/PlayingScreenFixture.h"
#include "tests/support/AllocationScope.h"

namespace game {
namespace {

class RankingPanel : public PlayingScreenFixture {
  protected:
    void SetUp() override { PlayingScreenFixture::SetUp(); }
    void TearDown() override {
        GameMissionLogic::ResetForTests();
        PlayInfo::ResetForTests();
        PlayingScreenFixture::TearDown();
    }
    static void SetPlayers(int count) {
        PlayInfo::players.clear();
        for (int i = 0; i < count; ++i) {
            auto p = std::make_shared<Player>();
            p->meta.name = "Racer" + std::to_string(i);
            PlayInfo::players.push_back(p);
        }
    }
    static engine::Rect RectOf(engine::Node* screen, const std::string& path) {
        engine::Node* n = screen ? screen->Find(path) : nullptr;
        auto* rt = n ? n->GetComponent<engine::RectTransform>() : nullptr;
        return rt ? rt->WorldRect() : engine::Rect{};
    }
};

TEST_F(RankingPanel, TheBackgroundFitsTheRowsShownAndStaysInItsPlace) {
    struct Case {
        glm::vec2 screen;
        bool mirror;
        int players;
    } cases[] = {
        {{1280, 720}, false, 1}, {{1280, 720}, true, 1},   {{1280, 720}, false, 3}, {{720, 1280}, false, 1},
        {{720, 1280}, true, 3},  {{1280, 720}, false, 12}, {{720, 1280}, true, 12}, {{1280, 720}, false, 0},
    };
    for (const Case& c : cases) {
        const std::string where = std::to_string(int(c.screen.x)) + "x" + std::to_string(int(c.screen.y)) +
                                  (c.mirror ? " mirrored, " : ", ") + std::to_string(c.players) + " players";
        SetScreen(c.screen);
        ControlSettings::SetLeftHanded(c.mirror);
        SetPlayers(c.players);
        Dorvek::GameManager::OpenState("State_Playing", true);
        Frames(3);
        auto* state = Dorvek::GameManager::CurrentState();
        ASSERT_NE(state, nullptr) << where;
        engine::Node* screen = &state->GetNode();
        auto* board = screen->GetComponentInChildren<UiLeaderboard>(true);
        ASSERT_NE(board, nullptr) << where;
        board->Refresh();
        Frames(1);

        const engine::Rect place = RectOf(screen, "Ranking"), panel = RectOf(screen, "Ranking/Panel");
        // The place is the panel at its tallest, so nothing the controls avoid moves with the count.
        EXPECT_NEAR(place.height, UiLeaderboard::PanelHeight(8), 0.01f) << where;
        EXPECT_NEAR(panel.height, UiLeaderboard::PanelHeight(std::size_t(c.players)), 0.01f) << where;
        EXPECT_NEAR(panel.x, place.x, 0.01f) << where;
        EXPECT_NEAR(panel.width, place.width, 0.01f) << where;
        // Canvas y grows upwards: the tops meet.
        EXPECT_NEAR(panel.y + panel.height, place.y + place.height, 0.01f) << where;
        const float canvasWidth = canvas_->Size().x;
        EXPECT_EQ(place.x + place.width / 2 > canvasWidth / 2, c.mirror) << where;
        // Every row shown lies on the background; the others are hidden.
        for (int i = 0; i < 8; ++i) {
            engine::Node* row = screen->Find("Ranking/Panel/Row" + std::to_string(i));
            ASSERT_NE(row, nullptr) << where;
            EXPECT_EQ(row->ActiveInHierarchy(), i < c.players) << "row " << i << ", " << where;
            if (!row->ActiveInHierarchy()) continue;
            const engine::Rect r = RectOf(screen, "Ranking/Panel/Row" + std::to_string(i));
            EXPECT_GE(r.y, panel.y - 0.01f) << "row " << i << ", " << where;
        }
    }
}

// The panel refreshes twice a second: a refresh that changes nothing shapes no text again (and so
// allocates nothing), while a changed name or score is shown at once.
TEST_F(RankingPanel, ARefreshReshapesOnlyWhatChanged) {
    SetScreen({1280, 720});
    SetPlayers(3);
    Dorvek::GameManager::OpenState("State_Playing", true);
    Frames(3);
    auto* state = Dorvek::GameManager::CurrentState();
    ASSERT_NE(state, nullptr);
    auto* board = state->GetNode().GetComponentInChildren<UiLeaderboard>(true);
    ASSERT_NE(board, nullptr);
    board->Refresh();
    {
        dorvek::test::AllocationScope scope;
        board->Refresh();
        board->Refresh();
        EXPECT_EQ(scope.Count(), 0) << "an unchanged panel allocates nothing";
    }
    auto* row = board->items.at(1).Get();
    ASSERT_NE(row, nullptr);
    auto* name = row->displayName.Get();
    auto* score = row->displayScore.Get();
    ASSERT_NE(name, nullptr);
    ASSERT_NE(score, nullptr);
    const std::string before = name->GetText();
    PlayInfo::players[1]->meta.name = "Driver";
    PlayInfo::players[1]->stats.Score = "250";
    board->Refresh();
    EXPECT_NE(name->GetText(), before);
    EXPECT_EQ(name->GetText(), Dorvek::Localization::Extensions::Persian("Driver"));
    EXPECT_EQ(score->GetText(), Dorvek::Localization::Extensions::Persian("250"));
    // Numbers take a shorter way than shaping: it must come to the same text, and a score that keeps
    // changing costs no allocation once its label has room.
    for (const char* n : {"0", "7", "1234567890", "250", "99999"}) {
        PlayInfo::players[1]->stats.Score = n;
        board->Refresh();
        EXPECT_EQ(score->GetText(), Dorvek::Localization::Extensions::Persian(n)) << n;
    }
    dorvek::test::AllocationScope scope;
    for (const char* n : {"100", "101", "1002"}) {
        PlayInfo::players[1]->stats.Score = n;
        board->Refresh();
    }
    EXPECT_EQ(scope.Count(), 0) << "a ticking score allocates nothing";
}

}  // namespace
}  // namespace game
