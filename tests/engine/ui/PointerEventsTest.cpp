/*
 * Feeds simulated mouse, touch and keyboard input to the UI and checks which controls react. Each
 * test builds its controls, gives them an Image to be hit, and runs a Frame before the first
 * input. Input then goes in through the fixture's mouse helpers or through engine::Input inside a
 * Frame callback, and the test reads click counts, toggle states, scroll positions or recorded
 * text. It covers overlapping targets, several touches at once, drags that take over from clicks,
 * and keyboard focus.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace {

using PointerTest = dorvek::test::UiFixture;

// Owned by the test and filled in by the button's listener.
struct Clicks {
    int count = 0;
};

// The listener keeps a reference to clicks, so that object must exist for as long as the button
// can be clicked. With anchors and pivot at zero, pos is the offset of the button's lower left
// corner from the parent's.
engine::Button* MakeButton(dorvek::test::UiFixture& f, engine::Node* parent, glm::vec2 pos, glm::vec2 size,
                           Clicks& clicks, const char* name = "button") {
    engine::Node* n = f.Make(name, parent, {0, 0}, {0, 0}, {0, 0}, pos, size);
    // Gives the button an area to hit and a graphic to tint.
    n->AddComponent<engine::Image>();
    auto* b = n->AddComponent<engine::Button>();
    b->OnClick().Add([&clicks] { ++clicks.count; });
    return b;
}

TEST_F(PointerTest, ButtonClicksOnPressAndReleaseOverIt) {
    Clicks clicks;
    engine::Button* b = MakeButton(*this, nullptr, {100, 100}, {200, 80}, clicks);
    Frame();
    // The button covers x 100 to 300 and y 100 to 180, so this point lies inside it.
    Click({150, 120});
    EXPECT_EQ(clicks.count, 1);
    // Released elsewhere: no click.
    MouseDown({150, 120});
    MouseMove({150, 125});
    MouseUp({600, 600});
    EXPECT_EQ(clicks.count, 1);
    // Not interactable: no click, and the tint shows the disabled colour.
    b->SetInteractable(false);
    Click({150, 120});
    EXPECT_EQ(clicks.count, 1);
    Frame();
    EXPECT_EQ(b->TargetGraphic()->Tint(), b->Colors().disabled);
}

TEST_F(PointerTest, TopmostTargetTakesThePointerAndGroupsCanLetItThrough) {
    Clicks below, above;
    MakeButton(*this, nullptr, {100, 100}, {200, 80}, below, "below");
    // Anchors from 0 to 1 with zero size cover the whole canvas. It is made after the lower button
    // and therefore lies on top of it.
    engine::Node* overlay = Make("overlay", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    overlay->AddComponent<engine::Image>()->SetColor({0, 0, 0, 0.5f});
    auto* group = overlay->AddComponent<engine::CanvasGroup>();
    MakeButton(*this, overlay, {400, 100}, {100, 100}, above, "above");
    Frame();
    Click({150, 120});  // the overlay image covers the lower button
    EXPECT_EQ(below.count, 0);
    Click({450, 150});
    EXPECT_EQ(above.count, 1);
    group->SetBlocksRaycasts(false);  // now pointers pass through the whole overlay
    Click({150, 120});
    Click({450, 150});
    // The first of the two clicks now reaches the lower button. The second hits nothing, because
    // the upper button is inside the group and lets pointers through as well.
    EXPECT_EQ(below.count, 1);
    EXPECT_EQ(above.count, 1);
    group->SetBlocksRaycasts(true);
    group->SetInteractable(false);  // still blocks, but nothing inside reacts
    // Blocking and reacting are separate settings: the overlay still stops the pointer before the
    // lower button, and the upper button ignores it, so both counts stay at 1.
    Click({450, 150});
    Click({150, 120});
    EXPECT_EQ(above.count, 1);
    EXPECT_EQ(below.count, 1);
}

TEST_F(PointerTest, TwoFingersPressTwoButtonsAtOnce) {
    Clicks left, right;
    MakeButton(*this, nullptr, {0, 0}, {200, 200}, left, "left");
    MakeButton(*this, nullptr, {1000, 0}, {200, 200}, right, "right");
    Frame();
    // Both touches begin in the same frame under ids 1 and 2. Presses are kept apart by id, so
    // lifting touch 2 clicks the right button while touch 1 still holds the left one.
    Frame([] {
        engine::Input::SetTouch({1, {100, 100}, {0, 0}, engine::TouchPhase::Began});
        engine::Input::SetTouch({2, {1100, 100}, {0, 0}, engine::TouchPhase::Began});
    });
    Frame([] { engine::Input::SetTouch({2, {1100, 100}, {0, 0}, engine::TouchPhase::Ended}); });
    EXPECT_EQ(right.count, 1);
    EXPECT_EQ(left.count, 0);
    Frame([] { engine::Input::SetTouch({1, {100, 100}, {0, 0}, engine::TouchPhase::Canceled}); });
    EXPECT_EQ(left.count, 0);  // a canceled touch never clicks
}

TEST_F(PointerTest, DraggingAScrollViewMovesItsContentAndCancelsTheButtonUnderTheFinger) {
    engine::Node* view = Make("view", nullptr, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {300, 300});
    view->AddComponent<engine::Image>();
    view->AddComponent<engine::RectMask>();
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    // With inertia the content could keep moving after the release, and the exact positions below
    // would not hold.
    scroll->inertia = false;
    engine::Node* content = Make("content", view, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {300, 900});
    scroll->SetContent(content->GetComponent<engine::RectTransform>());
    Clicks clicks;
    MakeButton(*this, content, {0, -200}, {300, 100},
               clicks);  // local to the content's top-left: y -200..-100
    Frame();
    MouseDown({200, 250});
    // The moves run from 260 to 400 in steps of 20. Measured from the press at 250 that is 150
    // units, and the content follows by the full distance, with nothing lost before the drag
    // begins.
    for (float y = 260; y <= 400; y += 20) MouseMove({200, y});
    MouseUp({200, 400});
    EXPECT_EQ(clicks.count, 0);
    EXPECT_NEAR(content->GetComponent<engine::RectTransform>()->AnchoredPosition().y, 150.0f, 0.5f);
    // Content never leaves the viewport: a long drag clamps at the end.
    MouseDown({200, 150});
    for (float y = 150; y <= 1500; y += 100) MouseMove({200, y});
    MouseUp({200, 1500});
    // The content is 900 high and the view 300, so it can travel 600 at most. The second drag asks
    // for 1350 more on top of 150 and is held at 600, where the normalized position is 0.
    EXPECT_FLOAT_EQ(content->GetComponent<engine::RectTransform>()->AnchoredPosition().y, 600.0f);
    EXPECT_FLOAT_EQ(scroll->NormalizedPosition().y, 0.0f);
    // Outside the mask the button does not take pointers even where it still lies.
    EXPECT_EQ(engine::UiSystem::Raycast({200, 50}), nullptr);
}

TEST_F(PointerTest, ToggleGroupKeepsOneOn) {
    engine::Node* groupNode = Make("group", nullptr, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10});
    auto* group = groupNode->AddComponent<engine::ToggleGroup>();
    engine::Toggle* toggles[2];
    for (int i = 0; i < 2; ++i) {
        engine::Node* n =
            Make("t", nullptr, {0, 0}, {0, 0}, {0, 0}, {100.0f + 200.0f * float(i), 100}, {100, 100});
        n->AddComponent<engine::Image>();
        toggles[i] = n->AddComponent<engine::Toggle>();
        toggles[i]->SetGroup(group);
    }
    toggles[0]->SetIsOn(true);
    Frame();
    // The toggles cover x 100 to 200 and 300 to 400, so this hits the second one. Turning it on
    // makes the group turn the first one off.
    Click({350, 150});
    EXPECT_FALSE(toggles[0]->IsOn());
    EXPECT_TRUE(toggles[1]->IsOn());
    Click({350, 150});  // clicking the one that is on keeps it on
    EXPECT_TRUE(toggles[1]->IsOn());
    EXPECT_EQ(group->ActiveToggle(), toggles[1]);
}

TEST_F(PointerTest, InputFieldTakesTypedTextUntilReturn) {
    engine::Node* n = Make("field", nullptr, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 80});
    n->AddComponent<engine::Image>();
    engine::Node* textNode = Make("Text", n, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* text = textNode->AddComponent<engine::Text>();
    auto* field = n->AddComponent<engine::InputField>();
    field->SetTextComponent(text);
    field->SetCharacterLimit(5);
    std::vector<std::string> changes, ends;
    field->OnValueChanged().Add([&](const std::string& v) { changes.push_back(v); });
    field->OnEndEdit().Add([&](const std::string& v) { ends.push_back(v); });
    Frame();
    Frame([] { engine::Input::AddText("ignored"); });  // not focused yet
    // The click gives the field focus, and from then on the UI asks for text input.
    Click({150, 120});
    EXPECT_TRUE(engine::UiSystem::WantsTextInput());
    Frame([] { engine::Input::AddText("ab\xD8\xB3"); });  // "ab" and a Persian letter
    // One backspace removes the whole Persian letter, which is two bytes in UTF-8. Removing a
    // single byte would leave broken text instead of "ab".
    Frame([] { engine::Input::SetKey(engine::Key::Backspace, true); });
    // The key is released first, so nothing more is deleted. Of the six letters typed, three fit
    // after "ab".
    Frame([] {
        engine::Input::SetKey(engine::Key::Backspace, false);
        engine::Input::AddText("cdefgh");
    });
    EXPECT_EQ(field->GetText(), "abcde");  // the limit stops at 5 code points
    EXPECT_EQ(text->GetText(), "abcde");
    Frame([] { engine::Input::SetKey(engine::Key::Return, true); });
    EXPECT_FALSE(engine::UiSystem::WantsTextInput());
    // One entry for each frame that changed the text: the typed batch is reported once, not per
    // letter, and text sent before the field had focus leaves no trace. Return adds no change; it
    // ends the edit, which reports the final text once.
    EXPECT_EQ(changes, (std::vector<std::string>{"ab\xD8\xB3", "ab", "abcde"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"abcde"}));
}

}  // namespace
