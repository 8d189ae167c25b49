// The radio panel's first-session hint: it waits for the nickname popup to close instead of opening
// over it, and in portrait the panel stays below the top bar with its currency chips.
#include "tests/game/menus/MenuTestRig.h"

#include "engine/assets/Template.h"
#include "engine/ui/RectTransform.h"
#include "game/menus/Popup_InputName.h"
#include "game/online/UiRadioPanel.h"

namespace game::test {
namespace {

TEST_F(MenuTest, TheRadioHintWaitsForThePopupAndPortraitKeepsTheChipsClear) {
    auto radio = engine::Instantiate(std::string(UiRadioPanel::kTemplate));
    ASSERT_TRUE(radio);
    auto* panel = radio->GetComponentInChildren<UiRadioPanel>();
    ASSERT_NE(panel, nullptr);
    UiRadioPanel::SetIsOpen(false);
    // The first session: the nickname popup is up when the hint would start.
    auto* popup = Dorvek::GameManager::OpenPopup<Popup_InputName>();
    ASSERT_NE(popup, nullptr);
    Profile::OnFirstSession().Invoke();
    Run(6.0);
    EXPECT_FALSE(UiRadioPanel::IsOpen()) << "opened over the nickname popup";
    Dorvek::GameManager::ClosePopup(popup);
    Run(1.0);
    EXPECT_TRUE(UiRadioPanel::IsOpen()) << "the hint comes once the popup is gone";
    // A popup opening meanwhile puts it away at once.
    Dorvek::GameManager::OpenPopup<Popup_InputName>();
    Run(0.5);
    EXPECT_FALSE(UiRadioPanel::IsOpen());
    Dorvek::GameManager::ClosePopup(true);

    // In portrait the open panel leaves the top bar (back button, title, chips) alone.
    UiRadioPanel::SetIsOpen(true);
    engine::Input::SetScreenSize({720, 1280});
    auto* main = Dorvek::GameManager::OpenState("State_Main", false);
    ASSERT_NE(main, nullptr);
    Run(1.5);
    engine::UiSystem::Layout();
    const engine::Rect sheet = panel->GetNode().GetComponent<engine::RectTransform>()->WorldRect();
    int chips = 0;
    for (const char* name : {"Gold", "Money", "Keys"})
        if (engine::Node* chip = main->GetNode().Find(std::string("TopBar/") + name)) {
            ++chips;
            const engine::Rect c = chip->GetComponent<engine::RectTransform>()->WorldRect();
            const bool overlap = sheet.x < c.x + c.width && c.x < sheet.x + sheet.width &&
                                 sheet.y < c.y + c.height && c.y < sheet.y + sheet.height;
            EXPECT_FALSE(overlap) << name << " chip under the radio panel";
        }
    EXPECT_EQ(chips, 3);
    UiRadioPanel::SetIsOpen(false);
}

}  // namespace
}  // namespace game::test
