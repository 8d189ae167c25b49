// The confirm and reward popups in the real window (under Xvfb): every text draws ink inside its
// rectangle with glyphs the font has.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "framework/GameManager.h"
#include "framework/localization/LocalKit.h"
#include "game/ui/Popup_Confirm.h"
#include "game/ui/Popup_Reward.h"

#include "tests/support/LocalizedWindow.h"
#include "tests/support/Screenshot.h"

namespace {

// Looks at each text that is not empty and counts pixels of the text's own colour inside its
// rectangle, with scale relating canvas units to image pixels. More than 20 are required, so a few
// stray pixels do not pass for text. An unreadable image ends only this function, not the calling
// test.
void Check(engine::Node& root, const std::string& path, float scale) {
    dorvek::test::Screenshot shot;
    ASSERT_TRUE(shot.Load(path));
    for (auto* t : root.GetComponentsInChildren<engine::Text>()) {
        if (t->GetText().empty()) continue;
        SCOPED_TRACE(t->GetNode().Name());
        EXPECT_EQ(t->MissingGlyphs(), 0);
        EXPECT_GT(shot.Ink(t->GetRectTransform()->WorldRect(), scale, t->Color()), 20);
    }
}

}  // namespace

TEST(PopupScreens, ConfirmAndRewardDrawTheirTexts) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    ASSERT_TRUE(dorvek::test::OpenLocalizedWindow());
    auto cam = engine::Node::Create("Main Camera");
    cam->AddComponent<engine::Camera>()->SetBackgroundColor({0.25f, 0.32f, 0.45f, 1});
    auto canvasNode = engine::Node::Create("GameCanvas");
    auto* canvas = canvasNode->AddComponent<engine::Canvas>();
    Dorvek::GameManager::SetCanvas(canvas);

    auto* confirm = Dorvek::GameManager::OpenPopup<game::Popup_Confirm>();
    ASSERT_NE(confirm, nullptr);
    confirm->SetupByKey("config_exit", true, true, nullptr);
    // Lets the popup finish opening, so the picture does not catch it halfway.
    engine::Engine::Advance(1.5);
    const std::string confirmPath = std::string(DORVEK_BINARY_DIR) + "/popup_confirm.png";
    ASSERT_TRUE(engine::SaveScreenshot(confirmPath));
    Check(confirm->GetNode(), confirmPath, canvas->ScaleFactor());
    // The confirm is closed and given a second to go away, or it could still be in the reward's
    // picture.
    confirm->Back();
    engine::Engine::Advance(1.0);

    auto* reward = Dorvek::GameManager::OpenPopup<game::Popup_Reward>();
    ASSERT_NE(reward, nullptr);
    reward->SetupTitles(0);
    // No amount is zero, because a zero hides its row and that row's text would go unchecked.
    reward->SetupValues(1200, 3, 1, 17);
    // Late enough for the amounts to have counted up, and well before the reward closes itself
    // after 5 s.
    engine::Engine::Advance(1.5);
    const std::string rewardPath = std::string(DORVEK_BINARY_DIR) + "/popup_reward.png";
    ASSERT_TRUE(engine::SaveScreenshot(rewardPath));
    Check(reward->GetNode(), rewardPath, canvas->ScaleFactor());

    // The scene is reset while the platform still exists. The platform is then shut down before it
    // is let go.
    engine::Engine::Reset();
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
}
