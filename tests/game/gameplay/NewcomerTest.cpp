// What tells a newcomer what to do: a goal line for every competition on the banner and the pause
// card, the way to the competition, and the controls explained once.
#include <gtest/gtest.h>

#include "engine/core/Settings.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/LocalText.h"
#include "game/gameplay/MissionIndicatorGuide.h"
#include "game/gameplay/State_Pause.h"
#include "game/gameplay/UiPlayingControlsHint.h"
#include "game/gameplay/UiPlayingMissionTitle.h"
#include "tests/game/gameplay/PlayingScreenFixture.h"

namespace game {
namespace {

// One unit of slack on each side absorbs rounding in the layout. For an outer width of 100
// starting at 0, an inner part may begin at -1 and end at 101.
bool Within(const engine::Rect& inner, const engine::Rect& outer) {
    return inner.x >= outer.x - 1 && inner.y >= outer.y - 1 &&
           inner.x + inner.width <= outer.x + outer.width + 1 &&
           inner.y + inner.height <= outer.y + outer.height + 1;
}

class NewcomerTest : public PlayingScreenFixture {};

TEST_F(NewcomerTest, EveryMissionTypeHasAGoalLine) {
    // The loop runs up to MissionTypeCount, so a mission type added without a text fails here. A
    // text equal to its key counts as missing too, since the player would read the raw key.
    for (int i = 0; i < MissionTypeCount; ++i) {
        const auto type = static_cast<MissionType>(i);
        const std::string key = UiPlayingMissionTitle::GoalKey(type);
        EXPECT_TRUE(Dorvek::Localization::LocalKit::Exist(key)) << key;
        const std::string text = Dorvek::Localization::LocalKit::Get(key);
        EXPECT_FALSE(text.empty() || text == key) << key;
    }
}

TEST_F(NewcomerTest, ThePauseCardHoldsTheGoalAndEveryButtonInBothOrientations) {
    for (glm::vec2 size : {glm::vec2(1280, 720), glm::vec2(720, 1280)}) {
        SCOPED_TRACE(size.x > size.y ? "landscape" : "portrait");
        SetScreen(size);
        auto* pause = Dorvek::GameManager::OpenState("State_Pause", false);
        ASSERT_NE(pause, nullptr);
        // The frames and the extra layout pass come before any measuring, so that the rectangles
        // belong to the screen size just set.
        Frames(90);
        engine::UiSystem::Layout();
        engine::Node* card = pause->GetNode().Find("Card");
        ASSERT_NE(card, nullptr);
        const engine::Rect outer = card->GetComponent<engine::RectTransform>()->WorldRect();
        int parts = 0;
        for (const auto& child : card->Children()) {
            ++parts;
            EXPECT_TRUE(Within(child->GetComponent<engine::RectTransform>()->WorldRect(), outer))
                << child->Name();
        }
        // The bounds check passes whatever number of children it finds; the count is what notices
        // a part that vanished or was added.
        EXPECT_EQ(parts, 5);  // title, goal, resume, settings, exit
        engine::Node* goal = card->Find("Goal");
        // The base text and the drawn text are checked apart: the right key on the label does not
        // yet mean that words reached the Text component.
        EXPECT_EQ(goal->GetComponent<Dorvek::Localization::LocalText>()->textbase,
                  UiPlayingMissionTitle::GoalText(MissionType::Free));
        EXPECT_FALSE(goal->GetComponent<engine::Text>()->GetText().empty());
        // Each orientation opens its own card. The reset drops the screens of this pass, and the
        // canvas has to be handed over again before the next state can open on it.
        Dorvek::GameManager::ResetForTests();
        Dorvek::GameManager::SetCanvas(canvas_);
    }
}

TEST_F(NewcomerTest, TheControlsAreExplainedOnceAndNeverAgain) {
    // The first drive must look like a newcomer's, whatever the setting held before. The screen is
    // built anew for the second drive, so only this setting carries over what pressing OK did.
    engine::Settings::SetInt(UiPlayingControlsHint::kSeenKey, 0);
    for (int drive = 0; drive < 2; ++drive) {
        auto* playing = Dorvek::GameManager::OpenState("State_Playing", false);
        ASSERT_NE(playing, nullptr);
        Frames(5);
        auto* hint = playing->GetNode().GetComponentInChildren<UiPlayingControlsHint>(true);
        ASSERT_NE(hint, nullptr);
        engine::Node* card = hint->card.Get();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->ActiveSelf(), drive == 0) << "drive " << drive;
        if (drive == 0) {
            hint->okButton.Get()->Press();
            EXPECT_FALSE(card->ActiveSelf());
            EXPECT_EQ(engine::Settings::GetInt(UiPlayingControlsHint::kSeenKey, 0), 1);
        }
        Dorvek::GameManager::ResetForTests();
        Dorvek::GameManager::SetCanvas(canvas_);
    }
}

TEST_F(NewcomerTest, TheGuideArrowPointsTheWayFromTheCarsHeading) {
    // The car stands at the origin. Angles are measured from its heading and grow to the left:
    // heading +x with the place at +y gives 90, while a place on the right gives a negative angle.
    struct Case {
        glm::vec2 forward, place;
        float degrees;
    } cases[] = {
        {{0, 1}, {0, 100}, 0.0f},     // straight ahead
        {{0, 1}, {100, 0}, -90.0f},   // to the right (+x): clockwise
        {{0, 1}, {-100, 0}, 90.0f},   // to the left
        {{1, 0}, {0, 100}, 90.0f},    // heading +x, the place north: on the left
        {{0, 1}, {0, -100}, 180.0f},  // behind
    };
    // Straight behind may come out as 180 or -180, which point the same way, so this loop compares
    // sizes only. The next one checks the signs and leaves that row out.
    for (const auto& c : cases)
        EXPECT_NEAR(std::abs(MissionIndicatorGuide::ArrowDegrees({0, 0}, c.forward, c.place)),
                    std::abs(c.degrees), 1e-3f);
    for (const auto& c : cases)
        if (std::abs(c.degrees) < 179.0f)
            EXPECT_NEAR(MissionIndicatorGuide::ArrowDegrees({0, 0}, c.forward, c.place), c.degrees, 1e-3f);
    // Eight glyphs, each drawable with the game's fonts.
    EXPECT_STREQ(MissionIndicatorGuide::ArrowGlyph(0.0f), "⬆");
    EXPECT_STREQ(MissionIndicatorGuide::ArrowGlyph(-90.0f), "➡");
    EXPECT_STREQ(MissionIndicatorGuide::ArrowGlyph(100.0f), "⬅");
    EXPECT_STREQ(MissionIndicatorGuide::ArrowGlyph(-170.0f), "⬇");
    EXPECT_STREQ(MissionIndicatorGuide::ArrowGlyph(30.0f), "⬉");
    auto* node = Make("Arrow", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {60, 60});
    auto* text = node->AddComponent<engine::Text>();
    // From -4 to 3 the angles run from -180 to 135, which meets each of the eight directions once;
    // 180 would only repeat -180. The frame lets the new text be drawn before its missing glyphs
    // are counted.
    for (int k = -4; k < 4; ++k) {
        text->SetText(MissionIndicatorGuide::ArrowGlyph(45.0f * static_cast<float>(k)));
        Frame();
        EXPECT_EQ(text->MissingGlyphs(), 0) << text->GetText();
    }
}

}  // namespace
}  // namespace game
