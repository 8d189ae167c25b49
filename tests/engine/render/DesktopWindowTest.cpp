// Opens the real window (under Xvfb in CI), draws a small scene and a UI panel with Persian text, and
// checks the screenshot: the background, the lit cube and the text ink are where they were placed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

// Builds one scene with a UI panel in a 640x360 window, steps it for half a second, saves a
// screenshot and judges single pixels of it. The image goes from disk through Read into a Png,
// whose At gives the colour of a pixel counted from the top left. Because fixed pixel positions
// are read, the camera pose, window size, canvas reference size and panel offsets belong together:
// changing one moves what the checks look at. The platform has to be installed before the first
// step and stays installed until the nodes are gone.
struct Png {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    glm::ivec3 At(int x, int y) const {
        const unsigned char* p = &px[(std::size_t(y) * w + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// Asks for three channels whatever the file holds, which is what the stride of 3 in At relies on.
// When loading fails px stays empty, so the caller must check the size before calling At, which
// has no bounds check.
Png Read(const std::string& path) {
    Png png;
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &png.w, &png.h, &n, 3);
    if (data) {
        png.px.assign(data, data + std::size_t(png.w) * png.h * 3);
        stbi_image_free(data);
    }
    return png;
}

// A 640 x 360 window without vsync, set as the engine's platform.
bool OpenWindow() {
    engine::Engine::Reset();
    engine::DesktopOptions options;
    options.width = 640;
    options.height = 360;
    options.vsync = false;
    auto platform = engine::CreateDesktopPlatform(options);
    if (!platform) return false;
    engine::Engine::SetPlatform(std::move(platform));
    return true;
}

void CloseWindow() {
    engine::Engine::Reset();
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
}

}  // namespace

TEST(DesktopWindow, DrawsSceneAndUiIntoAScreenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    ASSERT_TRUE(OpenWindow());

    auto camNode = engine::Node::Create("Camera");
    auto* cam = camNode->AddComponent<engine::Camera>();
    cam->SetBackgroundColor({0.1f, 0.2f, 0.6f, 1.0f});
    camNode->GetTransform().SetPosition({0, 1.5f, -4});
    camNode->GetTransform().LookAt({0, 0, 0});
    auto sun = engine::Node::Create("Sun");
    sun->AddComponent<engine::Light>();
    sun->GetTransform().SetLocalEulerDegrees({50, 30, 0});
    auto cube = engine::Node::Create("Cube");
    auto* mr = cube->AddComponent<engine::MeshRenderer>();
    mr->SetMesh(engine::Mesh::Cube());
    auto mat = std::make_shared<engine::Material>("Standard");
    mat->SetColor({0.9f, 0.2f, 0.1f, 1.0f});
    mr->SetMaterial(mat);

    // A blob shadow on a ground plane, a 3D label, a line and some particles.
    auto ground = engine::Node::Create("Ground");
    auto* gr = ground->AddComponent<engine::MeshRenderer>();
    gr->SetMesh(engine::Mesh::Plane({20, 20}));
    auto groundMat = std::make_shared<engine::Material>("Standard");
    groundMat->SetColor({0.3f, 0.7f, 0.35f, 1});
    gr->SetMaterial(groundMat);
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    auto blob = engine::Node::Create("Blob");
    auto* br = blob->AddComponent<engine::MeshRenderer>();
    br->SetMesh(engine::Mesh::Plane({3.0f, 3.0f}));
    auto shadow = std::make_shared<engine::Material>("Shadow");
    shadow->SetColor({0, 0, 0, 0.7f});
    br->SetMaterial(shadow);
    blob->GetTransform().SetPosition({0, -0.49f, 0});
    auto label3d = engine::Node::Create("Plate");
    auto* tm = label3d->AddComponent<engine::TextMesh>();
    tm->text = "Dorvek";
    tm->characterSize = 0.5f;
    label3d->GetTransform().SetPosition({0, 1.0f, 0});
    auto lineNode = engine::Node::Create("Line");
    auto* line = lineNode->AddComponent<engine::LineRenderer>();
    line->SetPositions({{-2, -0.45f, -1}, {2, -0.45f, -1}});
    line->startColor = line->endColor = {1, 1, 0, 1};
    line->startWidth = line->endWidth = 0.08f;
    auto sparks = engine::Node::Create("Sparks");
    auto* ps = sparks->AddComponent<engine::ParticleSystem>();
    sparks->GetTransform().SetPosition({1.5f, 0, 0});
    sparks->GetTransform().SetLocalEulerDegrees({-90, 0, 0});

    auto canvasNode = engine::Node::Create("Canvas");
    auto* canvas = canvasNode->AddComponent<engine::Canvas>();
    canvas->SetReferenceResolution({1280, 720});
    auto panel = engine::Node::Create("Panel", canvasNode.get());
    auto* prt = panel->AddComponent<engine::RectTransform>();
    prt->SetAnchors({0, 1}, {0, 1});
    prt->SetPivot({0, 1});
    prt->SetAnchoredPosition({40, -40});
    prt->SetSizeDelta({500, 140});
    auto* img = panel->AddComponent<engine::Image>();
    img->SetColor({1, 1, 1, 1});
    img->SetCornerRadius(24);
    auto label = engine::Node::Create("Label", panel.get());
    auto* lrt = label->AddComponent<engine::RectTransform>();
    lrt->SetAnchors({0, 0}, {1, 1});
    lrt->SetSizeDelta({0, 0});
    auto* text = label->AddComponent<engine::Text>();
    text->SetColor({0, 0, 0, 1});
    text->SetFontSize(56);
    // "Salam" already shaped: meem final... as the shaper gives it.
    text->SetText("\xEF\xBB\xA1\xEF\xBB\xBC\xEF\xBA\xB3 Dorvek");

    for (int i = 0; i < 30; ++i) engine::Engine::Step(1.0f / 60.0f);
    EXPECT_GT(ps->AliveCount(), 0);
    const std::string path = std::string(DORVEK_BINARY_DIR) + "/desktop_window_test.png";
    ASSERT_TRUE(engine::SaveScreenshot(path));
    Png png = Read(path);
    ASSERT_EQ(png.w, 640);
    ASSERT_EQ(png.h, 360);
    EXPECT_EQ(text->MissingGlyphs(), 0);
    // Background top right is the camera colour.
    glm::ivec3 bg = png.At(620, 20);
    EXPECT_NEAR(bg.b, 153, 6);
    // The ground is green, darker under the cube where the blob shadow lies.
    glm::ivec3 lit = png.At(60, 330), shaded = png.At(320, 238);
    EXPECT_GT(lit.g, lit.r);
    EXPECT_LT(shaded.g + 10, lit.g);
    // The cube in the middle is red-ish and lit.
    glm::ivec3 c = png.At(320, 200);
    EXPECT_GT(c.r, 80);
    EXPECT_GT(c.r, c.b);
    // The panel (white) covers its corner area; the text draws dark ink inside it.
    glm::ivec3 p = png.At(30, 40);
    EXPECT_GT(p.r, 240);
    int dark = 0;
    for (int y = 25; y < 85; ++y)
        for (int x = 25; x < 265; ++x)
            if (png.At(x, y).r < 100) ++dark;
    EXPECT_GT(dark, 100);
    CloseWindow();
}

TEST(DesktopWindow, AnOutlineOnATransparentImageIsARingAroundIt) {
    // A colour swatch and its "selected" marker over it: a clear image with a gold outline. The
    // marker must show as a ring outside the swatch and leave the swatch's colour visible.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    ASSERT_TRUE(OpenWindow());
    {
        auto camNode = engine::Node::Create("Camera");
        camNode->AddComponent<engine::Camera>()->SetBackgroundColor({0, 0, 0.3f, 1});
        auto canvasNode = engine::Node::Create("Canvas");
        canvasNode->AddComponent<engine::Canvas>()->SetReferenceResolution({1280, 720});
        auto image = [&](const char* name, float size, const glm::vec4& color) {
            auto n = engine::Node::Create(name, canvasNode.get());
            auto* rt = n->AddComponent<engine::RectTransform>();
            rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
            rt->SetSizeDelta({size, size});
            auto* img = n->AddComponent<engine::Image>();
            img->SetColor(color);
            img->SetCornerRadius(size / 2);
            return n;
        };
        auto swatch = image("Swatch", 200, {1, 0, 0, 1});
        auto marker = image("Selected", 220, {0, 0, 0, 0});  // 10 units clear of the swatch
        marker->GetComponent<engine::Image>()->SetOutline(8, {1.0f, 0.82f, 0.4f, 1});
        for (int i = 0; i < 3; ++i) engine::Engine::Step(1.0f / 60.0f);
        const std::string path = std::string(DORVEK_BINARY_DIR) + "/outline_ring_test.png";
        ASSERT_TRUE(engine::SaveScreenshot(path));
        Png png = Read(path);
        ASSERT_EQ(png.w, 640);
        // Half a pixel a unit: the swatch reaches 50 px from the centre, the ring lies 55 to 59 px.
        for (const glm::ivec2 at :
             {glm::ivec2{320, 180}, glm::ivec2{320 + 44, 180}, glm::ivec2{320, 180 - 44}}) {
            const glm::ivec3 c = png.At(at.x, at.y);
            EXPECT_GT(c.r, 200) << "swatch at " << at.x << "," << at.y;
            EXPECT_LT(c.g, 40) << "swatch at " << at.x << "," << at.y;
        }
        for (const glm::ivec2 at :
             {glm::ivec2{320 + 57, 180}, glm::ivec2{320 - 57, 180}, glm::ivec2{320, 180 + 57}}) {
            const glm::ivec3 c = png.At(at.x, at.y);
            EXPECT_GT(c.r, 200) << "ring at " << at.x << "," << at.y;
            EXPECT_GT(c.g, 160) << "ring at " << at.x << "," << at.y;
        }
        // Between the swatch and the ring the background shows.
        EXPECT_GT(png.At(320 + 53, 180).b, 60);
        EXPECT_LT(png.At(320 + 53, 180).r, 60);
    }
    CloseWindow();
}
