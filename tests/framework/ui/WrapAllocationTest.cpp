// Re-wrapping a text the component has wrapped before reuses its measuring object and line buffers.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/localization/LocalKit.h"
#include "framework/localization/PersianTextUI.h"
#include "framework/ui/LocalText.h"
#include "tests/support/AllocationCounter.h"

// The component is warmed up with one full wrap, and then the identical call is counted. The
// right-to-left language and the narrow rectangle are both needed, since left-to-right text is not
// wrapped here.
TEST(LocalTextUiWrap, RewrappingAKnownLineDoesNotAllocate) {
    engine::Engine::Reset();
    engine::Input::SetScreenSize({1280, 720});
    Dorvek::Localization::LocalKit::ResetForTests();
    Dorvek::Localization::LocalKit::SetLanguageIndex(0, true);
    auto canvas = engine::Node::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto node = engine::Node::Create("Label", canvas.get());
    node->AddComponent<engine::RectTransform>()->SetSizeDelta({120, 300});
    node->AddComponent<engine::Text>()->SetFontSize(30);
    auto* lt = node->AddComponent<Dorvek::Localization::LocalTextUi>();
    const std::string line = Dorvek::Localization::PersianTextUI::ShapeText(
        "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xAF\xD9\x88\xD8\xB3\xD8\xAA \xD9\x85\xD9\x86 "
        "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85",
        true);
    lt->SetText(line);  // caches the layout settings for the rectangle
    // Fills the buffers. The result is copied, so it stays comparable even if the second call
    // writes to the same place.
    const std::string first = lt->WrapLine(line);
    // With a single line the count would say nothing about reusing line buffers.
    ASSERT_GT(lt->LinesCache().size(), 1u);
    long long allocations = 0;
    {
        dorvek::test::AllocationScope scope;
        const std::string& again = lt->WrapLine(line);
        // Read before the comparison, so that allocations made by the test library do not enter
        // the count. The variable lives outside the scope so it can be checked afterwards.
        allocations = scope.Count();
        EXPECT_EQ(again, first);
    }
    EXPECT_EQ(allocations, 0);
    engine::Engine::Reset();
    Dorvek::Localization::LocalKit::ResetForTests();
}
