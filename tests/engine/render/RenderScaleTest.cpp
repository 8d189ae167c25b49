// The render scale under Xvfb, on desktop GL and on OpenGL ES: a scene drawn at half the window's
// pixels still fills the whole window (stretched, so its hard edges soften), while the UI over it keeps
// the window's own pixels, its edges as sharp as at full scale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Settings.h"
#include "engine/render/Camera.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/Screenshot.h"

namespace {

constexpr int kW = 320, kH = 240;
const glm::ivec3 kSky(0, 0, 255), kBoard(255, 255, 255), kPanel(255, 0, 0);

struct Shot {
    dorvek::test::Screenshot png;
    engine::RenderStats stats;
    glm::ivec3 At(int x, int y) const {  // y from the top
        const unsigned char* p = &png.px[(std::size_t(y) * std::size_t(png.w) + std::size_t(x)) * 3];
        return {p[0], p[1], p[2]};
    }
};

// A blue sky, a white board over the left of the view whose right edge is a slanted line, and a red UI
// panel at pixels 200..260 x 40..100 (from the top). Empty on failure.
bool Shoot(bool gles, float scale, Shot& shot) {
    engine::Engine::Reset();
    engine::DesktopOptions options;
    options.width = kW;
    options.height = kH;
    options.vsync = false;
    options.msaaSamples = 0;
    options.gles = gles;
    auto platform = engine::CreateDesktopPlatform(options);
    if (!platform) return false;
    engine::Engine::SetPlatform(std::move(platform));
    engine::GraphicsSettings::SetRenderScale(scale);
    bool ok = false;
    {
        auto camNode = engine::Node::Create("Camera");
        camNode->AddComponent<engine::Camera>()->SetBackgroundColor({0, 0, 1, 1});
        camNode->GetTransform().SetPosition({0, 0, -6});
        camNode->GetTransform().LookAt({0, 0, 0});
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->positions = {{-20, -20, 0}, {0.3f, -20, 0}, {-0.3f, 20, 0}, {-20, 20, 0}};
        mesh->indices = {0, 2, 1, 0, 3, 2};
        auto white = std::make_shared<engine::Material>("Unlit");
        white->SetColor({1, 1, 1, 1});
        auto board = engine::Node::Create("Board");
        auto* br = board->AddComponent<engine::MeshRenderer>();
        br->SetMesh(mesh);
        br->SetMaterial(white);

        auto canvasNode = engine::Node::Create("Canvas");
        canvasNode->AddComponent<engine::Canvas>()->SetReferenceResolution({float(kW), float(kH)});
        auto panel = engine::Node::Create("Panel", canvasNode.get());
        auto* rt = panel->AddComponent<engine::RectTransform>();
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({200, float(kH - 100)});
        rt->SetSizeDelta({60, 60});
        panel->AddComponent<engine::Image>()->SetColor({1, 0, 0, 1});

        engine::Engine::Step(1.0f / 60.0f);
        const std::string path = std::string(DORVEK_BINARY_DIR) + "/render_scale_" +
                                 (gles ? "gles_" : "gl_") + std::to_string(int(scale * 100)) + ".png";
        ok = engine::SaveScreenshot(path) && shot.png.Load(path);
        shot.stats = engine::LastRenderStats();
    }
    engine::Engine::Reset();
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
    engine::Settings::DeleteKey("graphics_render_scale");
    return ok;
}

// Pixels of row `y` that are neither of the two colours a hard edge between them would show.
int Blended(const Shot& s, int y, int x0, int x1, glm::ivec3 a, glm::ivec3 b) {
    int n = 0;
    for (int x = x0; x < x1; ++x) {
        const glm::ivec3 p = s.At(x, y);
        if (glm::all(glm::lessThanEqual(glm::abs(p - a), glm::ivec3(2))) ||
            glm::all(glm::lessThanEqual(glm::abs(p - b), glm::ivec3(2))))
            continue;
        ++n;
    }
    return n;
}

TEST(RenderScale, ScaledSceneFillsTheWindowAndTheUiStaysSharp) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    for (bool gles : {false, true}) {
        Shot full, half;
        ASSERT_TRUE(Shoot(gles, 1.0f, full)) << (gles ? "no OpenGL ES 3.0 context" : "no window");
        ASSERT_TRUE(Shoot(gles, 0.5f, half));
        const char* ctx = gles ? "GLES" : "GL";
        EXPECT_EQ(full.stats.sceneWidth, kW) << ctx;
        EXPECT_EQ(half.stats.sceneWidth, kW / 2) << ctx;
        EXPECT_EQ(half.stats.sceneHeight, kH / 2) << ctx;
        // The whole window shows the scene: sky in the right corners, the board in the left ones.
        for (const Shot* s : {&full, &half}) {
            EXPECT_EQ(s->At(kW - 2, 1), kSky) << ctx;
            EXPECT_EQ(s->At(kW - 2, kH - 2), kSky) << ctx;
            EXPECT_EQ(s->At(1, 1), kBoard) << ctx;
            EXPECT_EQ(s->At(1, kH - 2), kBoard) << ctx;
        }
        // The board's slanted edge: hard at full scale, softened by the stretch at half.
        int fullBlend = 0, halfBlend = 0;
        for (int y = 20; y < kH - 20; y += 10) {
            fullBlend += Blended(full, y, 100, 200, kBoard, kSky);
            halfBlend += Blended(half, y, 100, 200, kBoard, kSky);
        }
        EXPECT_EQ(fullBlend, 0) << ctx;
        EXPECT_GE(halfBlend, 20) << ctx << ": at half scale the edge should be visibly soft";
        // The UI panel keeps its exact pixels and hard edges at half scale.
        EXPECT_EQ(half.At(200, 40), kPanel) << ctx;
        EXPECT_EQ(half.At(259, 99), kPanel) << ctx;
        EXPECT_EQ(half.At(199, 70), kSky) << ctx;
        EXPECT_EQ(half.At(260, 70), kSky) << ctx;
        EXPECT_EQ(half.At(230, 39), kSky) << ctx;
        EXPECT_EQ(half.At(230, 100), kSky) << ctx;
        for (int y = 45; y < 100; y += 5)
            EXPECT_EQ(Blended(half, y, 190, 270, kPanel, kSky), 0) << ctx << " row " << y;
    }
}

}  // namespace
