// Every menu screen laid out in landscape and portrait: each shown text is shaped, drawable with the
// font and inside the screen, and no two shown buttons overlap.
#include "tests/game/menus/MenuTestRig.h"

#include "engine/assets/Template.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextGenerator.h"
#include "game/online/UiChatBox.h"
#include "game/online/UiChatLog.h"
#include "game/online/UiRadioPanel.h"

namespace game::test {
namespace {

// Unshaped text still holds letters from this range, while shaping replaces them with presentation
// forms from U+FB50 upwards. Persian digits, U+06F0 to U+06F9, lie above the range and pass, but
// the Arabic digits U+0660 to U+0669 would be reported.
bool IsBaseArabic(char32_t c) {
    return c >= 0x0621 && c <= 0x06D3;
}

// One unit of slack on each side absorbs rounding: on a screen 1280 wide, a right edge at 1281
// passes and one at 1282 fails.
bool Inside(const engine::Rect& inner, glm::vec2 screen) {
    return inner.x >= -1 && inner.y >= -1 && inner.x + inner.width <= screen.x + 1 &&
           inner.y + inner.height <= screen.y + 1;
}

// Rectangles must cut into each other by more than 2 units on both axes to count. With one ending
// at x = 100, a neighbour starting at 98 is accepted, while one starting at 97 overlaps if their
// heights also do.
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x + 2 < b.x + b.width && b.x + 2 < a.x + a.width && a.y + 2 < b.y + b.height &&
           b.y + 2 < a.y + a.height;
}

// Goes through all the listed screens in one orientation before turning to the other, in the same
// session. The trace names screen and orientation, because a failed expectation does not stop the
// loops.
TEST_F(MenuTest, EveryScreenFitsBothOrientations) {
    const char* screens[] = {"State_Main",
                             "State_Games",
                             "State_Customization",
                             "State_Custom_Body",
                             "State_Custom_BodyColor",
                             "State_Custom_BodyVinyl",
                             "State_Custom_GlassColor",
                             "State_Custom_LightColor",
                             "State_Custom_ShadowColor",
                             "State_Custom_Wheels",
                             "State_Upgrades",
                             "State_WatchOthers",
                             "State_Settings"};
    Car()->upgrades.acceleration = Car()->upgrades.speed = 2;
    for (glm::vec2 size : {glm::vec2(1280, 720), glm::vec2(720, 1280)}) {
        // Set before the states open, so each one is opened and laid out at the size its texts are
        // then measured against.
        engine::Input::SetScreenSize(size);
        for (const char* name : screens) {
            SCOPED_TRACE(std::string(name) + (size.x > size.y ? " landscape" : " portrait"));
            auto* state = Dorvek::GameManager::OpenState(name, false);
            ASSERT_NE(state, nullptr);
            Run(1.5);
            engine::UiSystem::Layout();
            int texts = 0;
            for (auto* t : state->GetNode().GetComponentsInChildren<engine::Text>()) {
                // Empty labels have nothing to shape or fit. The count of the others is checked
                // after the loop, so a screen that shows no text at all cannot pass unnoticed.
                if (t->GetText().empty()) continue;
                SCOPED_TRACE(t->GetNode().Name() + ": " + t->GetText());
                ++texts;
                std::u32string cps;
                engine::DecodeUtf8(t->GetText(), cps);
                for (char32_t c : cps)
                    EXPECT_FALSE(IsBaseArabic(c)) << "unshaped U+" << std::hex << unsigned(c);
                EXPECT_EQ(t->MissingGlyphs(), 0);
                EXPECT_TRUE(Inside(t->GetRectTransform()->WorldRect(), size));
            }
            EXPECT_GT(texts, 0);
            std::vector<engine::Button*> buttons;
            for (auto* b : state->GetNode().GetComponentsInChildren<engine::Button>()) buttons.push_back(b);
            // Starting j at i + 1 compares each pair once and never a button with itself.
            for (std::size_t i = 0; i < buttons.size(); ++i)
                for (std::size_t j = i + 1; j < buttons.size(); ++j) {
                    const auto& a = buttons[i]->GetNode().GetComponent<engine::RectTransform>()->WorldRect();
                    const auto& b = buttons[j]->GetNode().GetComponent<engine::RectTransform>()->WorldRect();
                    // Swatches and tabs sit inside their panels; only sibling-level buttons must not collide.
                    if (buttons[i]->GetNode().Parent() != buttons[j]->GetNode().Parent()) continue;
                    EXPECT_FALSE(Overlap(a, b))
                        << buttons[i]->GetNode().Name() << " / " << buttons[j]->GetNode().Name();
                }
        }
    }
}

// The chat lines that float over every screen (a room full of greetings) keep off the main menu's
// buttons (profile, currency chips, shop cards) in both orientations.
TEST_F(MenuTest, TheChatOverlayKeepsOffTheMainMenusButtons) {
    // Kept in a local for the whole test, so the panel's nodes live through both orientations.
    auto panel = engine::Instantiate(UiRadioPanel::kTemplate);
    ASSERT_NE(panel, nullptr);
    for (glm::vec2 size : {glm::vec2(1280, 720), glm::vec2(720, 1280)}) {
        SCOPED_TRACE(size.x > size.y ? "landscape" : "portrait");
        engine::Input::SetScreenSize(size);
        auto* state = Dorvek::GameManager::OpenState("State_Main", false);
        ASSERT_NE(state, nullptr);
        Run(1.5);
        // Chat boxes are chat logs too, so the cast sorts them out and leaves the floating log,
        // which is the one lying over the screens.
        UiChatLog* overlay = nullptr;
        for (UiChatLog* log : UiChatLog::All())
            if (dynamic_cast<UiChatBox*>(log) == nullptr) overlay = log;
        ASSERT_NE(overlay, nullptr);
        // Fills the log to its limit, the case that covers the most screen. In the second
        // orientation lines from the first pass may remain, and the visible count must still equal
        // maxCount.
        for (int i = 0; i < overlay->maxCount; ++i) UiChatLog::ReceivedChat("Racer", "hello there");
        // Kept short so that the new lines are still up when they are measured.
        Run(0.1);
        engine::UiSystem::Layout();
        int lines = 0;
        for (const auto& entry : overlay->GetNode().Children()) {
            if (!entry->ActiveInHierarchy()) continue;
            ++lines;
            const engine::Rect line = entry->GetComponent<engine::RectTransform>()->WorldRect();
            for (auto* b : state->GetNode().GetComponentsInChildren<engine::Button>())
                EXPECT_FALSE(Overlap(line, b->GetNode().GetComponent<engine::RectTransform>()->WorldRect()))
                    << b->GetNode().Name();
        }
        // Without this the overlap loop would also pass when no line was visible.
        EXPECT_EQ(lines, overlay->maxCount);
    }
}

}  // namespace
}  // namespace game::test
