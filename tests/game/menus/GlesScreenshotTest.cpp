// The OpenGL ES path: the main state drawn on Mesa's OpenGL ES 3.0 context (what phones have) must look
// like the same state on desktop GL 3.3 core: same layout, only small pixel differences allowed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "framework/GameManager.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/UiShowHide.h"

#include "game/account/Account.h"
#include "tests/support/Screenshot.h"

namespace {

// Draws the main state in a fresh window on the chosen context and saves it; empty on failure.
std::string ShootMainState(bool gles) {
    engine::Engine::Reset();
    Dorvek::GameManager::ResetForTests();
    Dorvek::Localization::LocalKit::OnRuntimeInitialize();
    Dorvek::Localization::LocalKit::SetLanguageIndex(0, true);
    engine::DesktopOptions options;
    options.width = 640;
    options.height = 360;
    options.vsync = false;
    options.msaaSamples = 0;
    options.gles = gles;
    auto platform = engine::CreateDesktopPlatform(options);
    if (!platform) return {};
    engine::Engine::SetPlatform(std::move(platform));
    std::string path;
    {
        auto cameraNode = engine::Node::Create("Main Camera");
        cameraNode->AddComponent<engine::Camera>()->SetBackgroundColor({0.16f, 0.22f, 0.36f, 1.0f});
        auto canvasNode = engine::Node::Create("GameCanvas");
        Dorvek::GameManager::SetCanvas(canvasNode->AddComponent<engine::Canvas>());
        // A player with a nickname: the main menu asks nobody for one over the picture.
        game::Account::SetNickname("Tester", nullptr);
        auto main = engine::Instantiate("States/State_Main", canvasNode.get());
        if (main) {
            Dorvek::UiShowHide::ShowAll(*main);
            engine::Engine::Advance(2.0);
            path = std::string(DORVEK_BINARY_DIR) + (gles ? "/main_gles.png" : "/main_gl.png");
            if (!engine::SaveScreenshot(path)) path.clear();
        }
    }
    engine::Engine::Reset();
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
    return path;
}

}  // namespace

TEST(GlesPath, MainStateOnGlesMatchesDesktopGl) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    const std::string glPath = ShootMainState(false);
    ASSERT_FALSE(glPath.empty());
    const std::string esPath = ShootMainState(true);
    ASSERT_FALSE(esPath.empty()) << "no OpenGL ES 3.0 context (scripts/setup installs Mesa's GLES)";
    dorvek::test::Screenshot gl, es;
    ASSERT_TRUE(gl.Load(glPath));
    ASSERT_TRUE(es.Load(esPath));
    ASSERT_EQ(gl.w, es.w);
    ASSERT_EQ(gl.h, es.h);
    long long sum = 0, far = 0, ink = 0;
    for (std::size_t i = 0; i < gl.px.size(); i += 3) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(gl.px[i + c]) - int(es.px[i + c])));
        sum += d;
        if (d > 40) ++far;
        if (gl.px[i] > 200 && gl.px[i + 1] > 200 && gl.px[i + 2] > 200) ++ink;
    }
    const double pixels = double(gl.px.size() / 3);
    EXPECT_GT(ink, 500) << "the desktop picture shows the state's white texts";
    EXPECT_LT(double(sum) / pixels, 2.0) << "mean difference per pixel";
    EXPECT_LT(double(far) / pixels, 0.005) << "pixels that differ clearly";
}
