// The radio panel from its real template with the game's Persian table: the chat box offers every
// line of every category, chat lines read right to left, and the room label is Persian.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/scene/Node.h"
#include "framework/localization/LocalKit.h"
#include "framework/localization/PersianTextUI.h"
#include "framework/storage/Utf8.h"
#include "game/online/RadioChatLogic.h"
#include "game/online/UiChatBox.h"
#include "game/online/UiChatButton.h"
#include "game/online/UiChatLog.h"
#include "game/online/UiRadioPanel.h"

namespace game {
namespace {

using Dorvek::Localization::PersianTextUI;

class RadioPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Dorvek::Localization::LocalKit::OnRuntimeInitialize();
        Dorvek::Localization::LocalKit::SetLanguageIndex(0, true);
        panel_ = engine::Instantiate(UiRadioPanel::kTemplate);
        ASSERT_NE(panel_, nullptr);
        engine::Engine::Step(0.1f);
        box_ = panel_->GetComponentInChildren<UiChatBox>(true);
        ASSERT_NE(box_, nullptr);
    }
    void TearDown() override { panel_.reset(); }
    // The labels of the shown line buttons (button 0 is the back button).
    std::set<std::string> ShownLines() const {
        std::set<std::string> out;
        const auto& buttons = box_->Buttons();
        for (std::size_t i = 1; i < buttons.size(); ++i)
            if (UiChatButton* b = buttons[i].Get(); b && b->GetNode().ActiveInHierarchy() && b->Label())
                out.insert(b->Label()->GetText());
        return out;
    }
    std::shared_ptr<engine::Node> panel_;
    UiChatBox* box_ = nullptr;
};

TEST_F(RadioPanelTest, EveryChatLineOfEveryCategoryCanBeChosen) {
    int categories = 0;
    for (std::uint8_t c = 1; RadioChatLogic::ChatExist(c, 0); ++c) {
        SCOPED_TRACE("category " + std::to_string(c));
        ++categories;
        ASSERT_LT(c, box_->Buttons().size());
        UiChatButton* title = box_->Buttons()[c].Get();
        ASSERT_NE(title, nullptr);
        ASSERT_TRUE(title->GetNode().ActiveInHierarchy());
        title->GetButton()->Press();
        ASSERT_EQ(box_->CurrentCategory(), c);
        std::set<std::string> lines;
        for (std::uint8_t id = 1; RadioChatLogic::ChatExist(c, id); ++id)
            lines.insert(PersianTextUI::ShapeText(RadioChatLogic::GetMessage(c, id), true));
        EXPECT_GE(lines.size(), 5u);
        EXPECT_EQ(ShownLines(), lines);
        box_->Buttons()[0].Get()->GetButton()->Press();  // back to the categories
        ASSERT_EQ(box_->CurrentCategory(), 0);
    }
    EXPECT_GE(categories, 4);
}

TEST_F(RadioPanelTest, AChatLineReadsRightToLeftWithTheNameFirst) {
    const std::string salam = "\u0633\u0644\u0627\u0645";  // "hello"
    struct Case {
        std::string name;
    } cases[] = {{"\u0639\u0644\u06cc"}, {"Racer9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box_->AddChat(c.name, salam);
        const std::string shown = box_->Entries().back();
        // The line reads right to left: the name at the right end, its colon left of it, then the
        // line (a Latin name keeps its own order inside).
        EXPECT_EQ(shown,
                  PersianTextUI::ShapeText(salam, true) + " :" + PersianTextUI::ShapeText(c.name, true));
    }
}

// Fifteen players arriving at once greet us in the same frame: the overlay over the menus keeps only
// its newest few lines on screen, then and in the frames after.
TEST_F(RadioPanelTest, ABurstOfGreetingsLeavesOnlyTheNewestLinesOnTheOverlay) {
    UiChatLog* overlay = nullptr;
    for (UiChatLog* log : UiChatLog::All())
        if (dynamic_cast<UiChatBox*>(log) == nullptr) overlay = log;
    ASSERT_NE(overlay, nullptr);
    const std::size_t limit = static_cast<std::size_t>(overlay->maxCount);
    ASSERT_LT(limit, 15u);
    std::vector<std::string> names;
    for (int i = 1; i <= 15; ++i) {
        names.push_back(std::string("Racer") + static_cast<char>('A' + i));  // digits would be shaped
        UiChatLog::ReceivedChat(names.back(), "hi");
    }
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const std::vector<std::string> shown = overlay->Entries();
        ASSERT_EQ(shown.size(), limit);
        EXPECT_NE(shown.back().find(names.back()), std::string::npos);
        EXPECT_NE(shown.front().find(names[15 - limit]), std::string::npos);
        std::size_t active = 0;
        for (const auto& child : overlay->GetNode().Children()) active += child->ActiveSelf() ? 1 : 0;
        EXPECT_EQ(active, limit) << "lines on their way out are still drawn";
        engine::Engine::Step(0.1f);
    }
}

TEST(RadioPanelRoomTest, TheRoomLabelIsPersianWithPersianDigits) {
    Dorvek::Localization::LocalKit::OnRuntimeInitialize();
    Dorvek::Localization::LocalKit::SetLanguageIndex(0, true);
    for (int room : {0, 7, 12}) {
        SCOPED_TRACE(room);
        const std::u32string text = Dorvek::Utf8::Decode(UiRadioPanel::RoomText(room));
        for (char32_t ch : text) {
            EXPECT_FALSE((ch >= U'a' && ch <= U'z') || (ch >= U'A' && ch <= U'Z')) << "a Latin letter";
            EXPECT_FALSE(ch >= U'0' && ch <= U'9') << "a Latin digit";
        }
        std::u32string digits;
        for (char ch : std::to_string(room)) digits += static_cast<char32_t>(0x06F0 + (ch - '0'));
        EXPECT_NE(text.find(digits), std::u32string::npos);
    }
}

}  // namespace
}  // namespace game
