// Re-wrapping a text the component has wrapped before reuses its measuring object and line buffers, and
// a label that counts in play (the distance guide, a countdown) changes without allocating.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBatch.h"
#include "engine/ui/UiSystem.h"
#include "framework/localization/LocalKit.h"
#include "framework/localization/PersianTextUI.h"
#include "framework/ui/LocalText.h"
#include "tests/support/AllocationCounter.h"

// A canvas in Persian (right to left) for labels of 30-unit text.
class LocalTextUiWrap : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::Reset();
        engine::Input::SetScreenSize({1280, 720});
        Dorvek::Localization::LocalKit::ResetForTests();
        Dorvek::Localization::LocalKit::SetLanguageIndex(0, true);
        canvas = engine::Node::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
    }
    void TearDown() override {
        engine::Engine::Reset();
        Dorvek::Localization::LocalKit::ResetForTests();
    }
    static Dorvek::Localization::LocalTextUi* Label(engine::Node* parent, glm::vec2 size) {
        auto node = engine::Node::Create("Label", parent);
        node->AddComponent<engine::RectTransform>()->SetSizeDelta(size);
        node->AddComponent<engine::Text>()->SetFontSize(30);
        return node->AddComponent<Dorvek::Localization::LocalTextUi>();
    }
    std::shared_ptr<engine::Node> canvas;
};

TEST_F(LocalTextUiWrap, RewrappingAKnownLineDoesNotAllocate) {
    auto* lt = Label(canvas.get(), {120, 300});
    const std::string line = Dorvek::Localization::PersianTextUI::ShapeText(
        "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xAF\xD9\x88\xD8\xB3\xD8\xAA \xD9\x85\xD9\x86 "
        "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85",
        true);
    lt->SetText(line);  // caches the layout settings for the rectangle
    const std::string first = lt->WrapLine(line);
    ASSERT_GT(lt->LinesCache().size(), 1u);
    long long allocations = 0;
    {
        dorvek::test::AllocationScope scope;
        const std::string& again = lt->WrapLine(line);
        allocations = scope.Count();
        EXPECT_EQ(again, first);
    }
    EXPECT_EQ(allocations, 0);
}

TEST_F(LocalTextUiWrap, ACountingPersianLabelShownAndHiddenDoesNotAllocate) {
    auto panel = engine::Node::Create("Panel", canvas.get());
    panel->AddComponent<engine::RectTransform>()->SetSizeDelta({400, 100});
    auto* label = Label(panel.get(), {400, 100});
    engine::Node* node = &label->GetNode();
    // "{0} metres", as the guide's label reads.
    label->textbase = "{0} \xD9\x85\xD8\xAA\xD8\xB1";
    engine::UiBatch batch;
    auto frame = [&batch] {
        engine::Engine::Step(1.0f / 60.0f);
        engine::UiSystem::Build(batch);
    };
    // Every digit seen once (its glyph made) and the buffers grown to the longest number.
    for (long long n : {1234567890LL, 9876543210LL}) {
        label->SetFormatedNumber(n);
        for (int f = 0; f < 3; ++f) frame();
    }
    panel->SetActive(false);
    frame();
    panel->SetActive(true);
    for (int f = 0; f < 3; ++f) frame();
    dorvek::test::AllocationScope scope;
    for (int metres = 10; metres <= 500; metres += 10) {
        label->SetFormatedNumber(metres);
        frame();
        if (metres % 100 == 0) panel->SetActive(false);  // hidden under a banner, then back
        frame();
        panel->SetActive(true);
        frame();
    }
    EXPECT_EQ(scope.Count(), 0);
    // The last number shown, in Persian digits.
    EXPECT_NE(node->GetComponent<engine::Text>()->GetText().find("\xDB\xB5\xDB\xB0\xDB\xB0"),
              std::string::npos)
        << node->GetComponent<engine::Text>()->GetText();
}
