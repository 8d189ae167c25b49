// Text drawn at the size it is rasterised: in a small 600x700 window the main state's Persian labels
// (among them "ارتقا", whose dots vanished when glyphs were drawn shrunk) must be drawn from glyphs of
// the on-screen pixel size, one atlas texel per screen pixel, and stay so after the window is resized.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiAtlas.h"
#include "engine/ui/UiBatch.h"
#include "engine/ui/UiSystem.h"
#include "framework/GameManager.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/UiShowHide.h"
#include "tests/support/LocalizedWindow.h"

namespace {

// Every glyph quad of the batch: screen pixels per atlas texel, worst case.
float WorstTexelRatio(const engine::UiBatch& batch) {
    const auto& v = batch.Vertices();
    float worst = 1.0f;
    const float texels = float(engine::UiAtlas::kSize);
    for (std::size_t q = 0; q + 3 < v.size(); q += 4) {
        const glm::vec2 uv = glm::abs(v[q + 2].uv - v[q].uv) * texels;
        const glm::vec2 px = glm::abs(v[q + 2].position - v[q].position);
        if (uv.x < 2.0f || uv.y < 2.0f || v[q].shape.z > 0.5f) continue;  // flat shapes and the white texel
        const float r = std::min(px.x / uv.x, px.y / uv.y);
        if (std::abs(r - 1.0f) > std::abs(worst - 1.0f)) worst = r;
    }
    return worst;
}

}  // namespace

TEST(SmallWindowText, GlyphsAreDrawnAtTheirRasterSize) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    ASSERT_TRUE(dorvek::test::OpenLocalizedWindow(600, 700));
    {
        auto cameraNode = engine::Node::Create("Main Camera");
        cameraNode->AddComponent<engine::Camera>()->SetBackgroundColor({0.16f, 0.22f, 0.36f, 1.0f});
        auto canvasNode = engine::Node::Create("GameCanvas");
        Dorvek::GameManager::SetCanvas(canvasNode->AddComponent<engine::Canvas>());
        auto main = engine::Instantiate("States/State_Main", canvasNode.get());
        ASSERT_NE(main, nullptr);
        Dorvek::UiShowHide::ShowAll(*main);
        engine::Engine::Advance(2.0);
        ASSERT_TRUE(engine::SaveScreenshot(std::string(DORVEK_BINARY_DIR) + "/small_window_600x700.png"));
        engine::UiBatch batch;
        engine::UiSystem::Build(batch);
        EXPECT_NEAR(WorstTexelRatio(batch), 1.0f, 0.02f) << "glyphs drawn scaled at 600x700";

        // A larger window: the canvas scale changes and the glyphs are made again at the new size.
        engine::Input::SetScreenSize({1200, 1400});
        engine::Engine::Advance(0.2);
        engine::UiSystem::Build(batch);
        EXPECT_NEAR(WorstTexelRatio(batch), 1.0f, 0.02f) << "glyphs drawn scaled after the canvas grew";
    }
    engine::Engine::Reset();
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
}
