// The first screens as a player sees them, in the real window (under Xvfb here): the loading popup
// with its Persian caption, then the main state. Checks that each text is drawn where its template
// places it and that Persian text is drawn with presentation-form glyphs the font has.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextGenerator.h"
#include "engine/ui/UiSystem.h"
#include "framework/GameManager.h"
#include "framework/Loader.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/Popup_Loading.h"
#include "framework/ui/UiShowHide.h"

#include "tests/support/LocalizedWindow.h"
#include "tests/support/Screenshot.h"

namespace {

using Shot = dorvek::test::Screenshot;

// The two Unicode blocks of Arabic presentation forms, where the joined letter shapes produced by
// shaping are found.
bool IsPresentationForm(char32_t c) {
    return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}
// Letters in their plain, unjoined coding, which shaping should have replaced. Persian digits
// start at U+06F0, above this range, and may appear as they are.
bool IsBaseArabic(char32_t c) {
    return c >= 0x0621 && c <= 0x06D3 && !(c >= 0x06F0 && c <= 0x06F9);
}

// Checks the texts under root against a screenshot and adds the Persian ones to persianTexts,
// which the caller must set to zero first. Rectangles are read from the live scene, so the engine
// must not advance between taking the picture and this call. The scale turns canvas units into
// pixels.
void CheckTexts(engine::Node& root, const Shot& shot, float scale, int& persianTexts) {
    for (auto* t : root.GetComponentsInChildren<engine::Text>()) {
        // Empty or mostly transparent texts leave no reliable ink to look for.
        if (t->GetText().empty() || t->Color().a < 0.5f) continue;
        SCOPED_TRACE(t->GetNode().Name() + ": " + t->GetText());
        std::u32string cps;
        engine::DecodeUtf8(t->GetText(), cps);
        bool persian = false;
        for (char32_t c : cps) {
            EXPECT_FALSE(IsBaseArabic(c)) << "unshaped letter U+" << std::hex << unsigned(c);
            // One joined form is enough to count the text as Persian; Latin letters and digits may
            // stand beside it.
            persian = persian || IsPresentationForm(c);
        }
        if (persian) ++persianTexts;
        EXPECT_EQ(t->MissingGlyphs(), 0);
        const engine::Rect& r = t->GetRectTransform()->WorldRect();
        EXPECT_GT(shot.Ink(r, scale, t->Color()), 20) << "no ink inside the text's rectangle";
    }
}

}  // namespace

TEST(Screens, LoadingPopupThenMainStateInTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    ASSERT_TRUE(dorvek::test::OpenLocalizedWindow(1280, 720));

    auto cameraNode = engine::Node::Create("Main Camera");
    auto* camera = cameraNode->AddComponent<engine::Camera>();
    camera->SetBackgroundColor({0.16f, 0.22f, 0.36f, 1.0f});
    auto canvasNode = engine::Node::Create("GameCanvas");
    auto* canvas = canvasNode->AddComponent<engine::Canvas>();
    // Registered before the popup is opened, so that GameManager has a canvas to work with.
    Dorvek::GameManager::SetCanvas(canvas);

    auto main = engine::Instantiate("States/State_Main", canvasNode.get());
    ASSERT_NE(main, nullptr);
    auto* loading = Dorvek::GameManager::OpenPopup<Dorvek::Popup_Loading>();
    ASSERT_NE(loading, nullptr);
    loading->Setup(0);
    Dorvek::Loader::SetCaption(Dorvek::Localization::LocalKit::Get("loader_game_start"));
    // Lets the opening animation finish, since text that is still faded or moving would not match
    // its colour or rectangle in the picture.
    engine::Engine::Advance(1.5);

    const float scale = canvas->ScaleFactor();
    const std::string loadingPath = std::string(DORVEK_BINARY_DIR) + "/screens_loading.png";
    ASSERT_TRUE(engine::SaveScreenshot(loadingPath));
    Shot shot;
    ASSERT_TRUE(shot.Load(loadingPath));
    int persian = 0;
    CheckTexts(loading->GetNode(), shot, scale, persian);
    // A lower bound, because CheckTexts would also pass on a tree in which it found nothing to
    // check.
    EXPECT_GE(persian, 2);

    // The popup is closed before the second picture, so it does not cover the texts of the main
    // state.
    Dorvek::GameManager::Back(loading);
    for (auto* s : main->GetComponentsInChildren<Dorvek::Base>()) (void)s;
    Dorvek::UiShowHide::ShowAll(*main);
    engine::Engine::Advance(2.0);
    const std::string mainPath = std::string(DORVEK_BINARY_DIR) + "/screens_main.png";
    ASSERT_TRUE(engine::SaveScreenshot(mainPath));
    ASSERT_TRUE(shot.Load(mainPath));
    persian = 0;
    CheckTexts(*main, shot, scale, persian);
    EXPECT_GE(persian, 5);

    // The scene goes first, while the window still exists. Then the window is shut down, and the
    // pointer is cleared last because GetPlatform has to return it for the shutdown.
    engine::Engine::Reset();
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
}
