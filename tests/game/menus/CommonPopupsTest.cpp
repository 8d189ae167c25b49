/*
 * Opens the confirm, reward and loading popups through GameManager without a window and checks
 * what a player would see or trigger. A test sets a popup up, moves engine time forward by hand,
 * then reads node visibility, label text or the answers its callback collected. Taps go through
 * UiSystem and so need a laid-out popup that has been open long enough to take touches, while
 * Back() is called on the popup directly. The fixture resets the shared static state around each
 * test, since GameManager, localization and the loading popup's query outlive a single test
 * object.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "framework/GameManager.h"
#include "framework/Loader.h"
#include "framework/localization/Extensions.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/LocalText.h"
#include "framework/ui/Popup_Loading.h"
#include "game/profile/EconomyPopups.h"
#include "game/profile/LeagueRewardLogic.h"
#include "game/profile/Profile.h"
#include "game/ui/Popup_Confirm.h"
#include "game/ui/Popup_Reward.h"

namespace {

using Dorvek::GameManager;
using game::Popup_Confirm;
using game::Popup_Reward;

class PopupsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameManager::ResetForTests();
        engine::Input::SetScreenSize({1280, 720});
        Dorvek::Localization::LocalKit::OnRuntimeInitialize();
        Dorvek::Localization::LocalKit::SetLanguageIndex(0, true);
        canvasNode_ = engine::Node::Create("GameCanvas");
        GameManager::SetCanvas(canvasNode_->AddComponent<engine::Canvas>());
    }
    // The update query is static and outlives the test object. The loading test installs a lambda
    // that refers to a local variable, so the query has to be cleared before another loading popup
    // asks it.
    void TearDown() override {
        engine::Engine::Reset();
        GameManager::ResetForTests();
        Dorvek::Popup_Loading::SetUpdateRequiredQuery(nullptr);
    }
    // Time moves in frames of 1/60 s, so Run(0.5) is about 30 frames and animations pass through
    // their middle values instead of jumping to the end.
    static void Run(double s) { engine::Engine::Advance(s, 1.0f / 60); }
    // Taps the centre of a button as a finger would.
    static void Tap(engine::Button* b) {
        // The tap point comes from the button's world rectangle, so layout has to be brought up to
        // date first or the tap could land where the button used to be.
        engine::UiSystem::Layout();
        engine::UiSystem::Tap(b->GetNode().GetComponent<engine::RectTransform>()->WorldRect().Center());
    }
    std::shared_ptr<engine::Node> canvasNode_;
};

TEST_F(PopupsTest, ConfirmAnswersOkCancelAndBackAfterClosing) {
    struct C {
        const char* how;
        bool expected;
    } cases[] = {{"ok", true}, {"cancel", false}, {"back key", false}};
    for (const C& c : cases) {
        SCOPED_TRACE(c.how);
        std::vector<bool> answers;
        // Starts as true so the check below can pass only if the callback ran and found no current
        // popup.
        bool openWhenAnswered = true;
        Popup_Confirm* p = GameManager::OpenPopup<Popup_Confirm>();
        ASSERT_NE(p, nullptr);
        p->SetupByKey("config_exit", true, true, [&](bool ok) {
            answers.push_back(ok);
            openWhenAnswered = GameManager::CurrentPopup() != nullptr;
        });
        Run(1.2);  // shown: its panels take touches
        if (std::string(c.how) == "ok") Tap(p->okButton());
        if (std::string(c.how) == "cancel") Tap(p->cancelButton());
        if (std::string(c.how) == "back key") p->Back();
        EXPECT_EQ(answers, std::vector<bool>{c.expected});
        EXPECT_FALSE(openWhenAnswered);  // closed first, then answered
        // No time has run since the answer, so this call reaches the same popup while it is still
        // closing.
        p->Back();                       // a second answer is ignored
        EXPECT_EQ(answers.size(), 1u);
        Run(1.0);
    }
    // No callback: every way of closing still works.
    for (int i = 0; i < 3; ++i) {
        // Only pass 1 asks for a cancel button. The passes thus cover ok without cancel, cancel
        // itself, and the back key with cancel hidden.
        Popup_Confirm* p = GameManager::OpenPopup<Popup_Confirm>()->Setup("message", true, i == 1, nullptr);
        EXPECT_EQ(p->cancelButton()->GetNode().ActiveSelf(), i == 1);
        Run(1.2);
        if (i == 0) Tap(p->okButton());
        if (i == 1) Tap(p->cancelButton());
        if (i == 2) p->Back();
        EXPECT_EQ(GameManager::CurrentPopup(), nullptr);
        Run(1.0);
    }
}

TEST_F(PopupsTest, ConfirmFormatsItsTextAndShowsOneCharacter) {
    Popup_Confirm* p = GameManager::OpenPopup<Popup_Confirm>();
    // The arguments go in before shaping: "{0} + {1}" becomes "2 + 3", and that whole string is
    // passed through Persian() once.
    p->SetText("{0} + {1}", std::vector<std::string>{"2", "3"})->SetCharacter(1);
    engine::Engine::Step(1.0f / 60);
    engine::Text* label = p->descLabel()->displayText();
    EXPECT_EQ(label->GetText(), Dorvek::Localization::Extensions::Persian("2 + 3"));
    // There are two character nodes and the index picks one, so index 1 has to show the second and
    // also hide the first.
    engine::Node* chars = p->characters();
    ASSERT_EQ(chars->ChildCount(), 2u);
    EXPECT_FALSE(chars->Child(0)->ActiveSelf());
    EXPECT_TRUE(chars->Child(1)->ActiveSelf());
}

TEST_F(PopupsTest, RewardCountsUpOnlyShownRowsAndClosesItselfAfterFiveSeconds) {
    Popup_Reward* r = GameManager::OpenPopup<Popup_Reward>();
    ASSERT_NE(r, nullptr);
    r->SetupTitles(5);  // the sixth place: ranks count from 0
    // An amount of zero hides its row. With 0, 0, 0, 17 only the score row stays.
    r->SetupValues(0, 0, 0, 17);
    EXPECT_FALSE(r->coins()->ActiveSelf());
    EXPECT_FALSE(r->gems()->ActiveSelf());
    EXPECT_FALSE(r->keys()->ActiveSelf());
    EXPECT_TRUE(r->score()->ActiveSelf());
    // Rank 5 has no title node of its own index here: it shows child 3, while its label reads 5 +
    // 1 = 6.
    EXPECT_TRUE(r->titles()->Child(3)->ActiveSelf());
    EXPECT_FALSE(r->titles()->Child(0)->ActiveSelf());
    EXPECT_FALSE(r->LeagueLabel()->GetNode().Parent()->ActiveSelf());
    engine::Engine::Step(1.0f / 60);
    EXPECT_EQ(r->rankLabel()->displayText()->GetText(),
              Dorvek::Localization::Extensions::Persian(Dorvek::Localization::FormatText(
                  Dorvek::Localization::LocalKit::Get("reward_rank"), {"6"})));
    auto shown = [&] { return r->scoreLabel()->GetText(); };
    auto expected = [](int n) { return Dorvek::Localization::Extensions::Persian("+" + std::to_string(n)); };
    Run(0.5);
    EXPECT_NE(shown(), expected(17));
    std::string half = shown();
    // Half of 17 is 8.5, so either rounding is accepted. The count has to be under way at 0.5 s
    // and finished by 1.1 s.
    EXPECT_TRUE(half == expected(8) || half == expected(9)) << half;
    Run(0.6);
    EXPECT_EQ(shown(), expected(17));  // ends on the exact amount
    // About 3.1 s have passed after this run, so the popup must still be open. The next 2 s bring
    // it to about 5.1 s, just past the limit.
    Run(2.0);
    EXPECT_EQ(GameManager::CurrentPopup(), r);
    Run(2.0);
    EXPECT_EQ(GameManager::CurrentPopup(), nullptr);  // 5 s after SetupTitles
}

TEST_F(PopupsTest, LeagueRewardWaitsAndShowsTheLeagueTitle) {
    Popup_Reward* r = GameManager::OpenPopup<Popup_Reward>();
    // The label takes its arguments in the other order from this call: number first, then league
    // name, giving {"2", "Gold"}.
    r->SetupLeagueTitle("Gold", 2);
    for (std::size_t i = 0; i < r->titles()->ChildCount(); ++i)
        EXPECT_FALSE(r->titles()->Child(i)->ActiveSelf());
    EXPECT_TRUE(r->LeagueLabel()->GetNode().Parent()->ActiveSelf());
    ASSERT_TRUE(r->LeagueLabel()->localargs.has_value());
    EXPECT_EQ(*r->LeagueLabel()->localargs, (std::vector<std::string>{"2", "Gold"}));
    // Longer than the 5 s after which a rank reward closes, which shows that a league reward has
    // no such timer.
    Run(6.0);
    EXPECT_EQ(GameManager::CurrentPopup(), r);
}

TEST_F(PopupsTest, WeeklyLeagueRewardTitleIsTheLocalizedLeagueNameShapedOnce) {
    // The real defaults: the reward logic's own popup and localization, nothing replaced.
    game::EconomyPopups::ResetForTests();
    game::Profile::Reset();
    game::LeagueRewardLogic::GetRewards(7, game::ScreenPoint{});
    auto* r = dynamic_cast<Popup_Reward*>(GameManager::CurrentPopup());
    ASSERT_NE(r, nullptr);
    engine::Engine::Step(1.0f / 60);
    // The expected title puts the plain localized name into the text and shapes the result once. A
    // name already shaped before it was passed in would go through Persian() twice and no longer
    // match.
    const std::string title = Dorvek::Localization::FormatText(
        r->LeagueLabel()->textbase, {"7", Dorvek::Localization::LocalKit::Get("leagues_weekly_name")});
    EXPECT_EQ(r->LeagueLabel()->displayText()->GetText(), Dorvek::Localization::Extensions::Persian(title));
    // The fixture's TearDown does not touch Profile, so the reward just granted is cleared here
    // before other tests run.
    game::Profile::Reset();
}

TEST_F(PopupsTest, LoadingShowsTheCaptionIgnoresBackAndStaysOnTop) {
    auto* loading = GameManager::OpenPopup<Dorvek::Popup_Loading>();
    ASSERT_NE(loading, nullptr);
    // The argument selects which child of contents is shown: 1 hides child 0 and shows child 1.
    loading->Setup(1);
    EXPECT_FALSE(loading->contents()->Child(0)->ActiveSelf());
    EXPECT_TRUE(loading->contents()->Child(1)->ActiveSelf());
    loading->Setup(0);
    Dorvek::Loader::SetCaption(Dorvek::Localization::LocalKit::Get("loader_login_start"));
    engine::Engine::Step(1.0f / 60);
    EXPECT_EQ(
        loading->captionLabel()->displayText()->GetText(),
        Dorvek::Localization::Extensions::Persian(Dorvek::Localization::LocalKit::Get("loader_login_start")));
    loading->Back();
    EXPECT_EQ(GameManager::CurrentPopup(), loading);

    bool update = false;
    // The query reads the local by reference, so changing update is enough to switch the two
    // objects on the next frame, without another Setup call.
    Dorvek::Popup_Loading::SetUpdateRequiredQuery([&] { return update; });
    engine::Engine::Step(1.0f / 60);
    EXPECT_TRUE(loading->defaultObject()->ActiveSelf());
    EXPECT_FALSE(loading->updateObject()->ActiveSelf());
    update = true;
    engine::Engine::Step(1.0f / 60);
    EXPECT_FALSE(loading->defaultObject()->ActiveSelf());
    EXPECT_TRUE(loading->updateObject()->ActiveSelf());

    // A confirm opened while the loading screen is up (an account moved to another device at
    // start-up) lies above it, where it can be answered.
    std::vector<bool> answers;
    auto* confirm = GameManager::OpenPopup<Popup_Confirm>()->Setup("x", true, false,
                                                                   [&](bool ok) { answers.push_back(ok); });
    Run(1.2);
    engine::UiSystem::Layout();
    // The centre of the 1280x720 screen, where both popups could be hit. The topmost graphic there
    // must not belong to the loading popup.
    engine::Graphic* top = engine::UiSystem::Raycast({640, 360});
    ASSERT_NE(top, nullptr);
    EXPECT_FALSE(top->GetNode().IsDescendantOf(&loading->GetNode()));
    Tap(confirm->okButton());
    Run(0.5);
    EXPECT_EQ(answers, std::vector<bool>{true});
    // Closing the confirm makes the loading popup current again, so it was covered and not
    // replaced.
    EXPECT_EQ(GameManager::CurrentPopup(), loading);
}

}  // namespace
