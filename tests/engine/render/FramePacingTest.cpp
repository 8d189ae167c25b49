// Frame pacing: the frame-rate cap setting and its range, and in the real window (under Xvfb) that an
// unchanged frame is kept on screen while any change to what is drawn is drawn at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/Platform.h"
#include "engine/core/Settings.h"
#include "engine/render/Camera.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/render/FramePacer.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

// Checks the stored frame-rate cap through its setter and getter, then counts how many frames the
// desktop platform really draws. The second part calls Render directly and never steps the engine,
// so the only changes between frames are those it makes itself. It compares differences in the
// running drawn and kept counters, so their starting values don't matter. Settings and the
// installed platform are shared by the whole process, which is why both are put back at the end.
TEST(FramePacing, FrameRateCapSettingDefaultsAndRange) {
    engine::Settings::DeleteKey("graphics_fps_cap");
    engine::GraphicsSettings::SetFrameRateCap(60);
    engine::Settings::DeleteKey("graphics_fps_cap");
    struct Case {
        int stored;
        int read;
    };
    // Values outside the range read as the default and are not clamped: -5 gives 60, not 0,
    // although 0 itself is accepted. Since 144 is stored just before -5, the 60 can't be the
    // previous value left in place either.
    for (const Case c : {Case{30, 30}, Case{0, 0}, Case{144, 144}, Case{-5, 60}, Case{100000, 60}}) {
        engine::GraphicsSettings::SetFrameRateCap(c.stored);
        EXPECT_EQ(engine::GraphicsSettings::FrameRateCap(), c.read) << c.stored;
    }
    engine::Settings::DeleteKey("graphics_fps_cap");
    engine::GraphicsSettings::SetFrameRateCap(engine::GraphicsSettings::kDefaultFrameRateCap);
    EXPECT_EQ(engine::GraphicsSettings::FrameRateCap(), 60);
    EXPECT_TRUE(engine::GraphicsSettings::Vsync());
    EXPECT_FALSE(engine::GraphicsSettings::UseGles());
}

// A frame that ends on time waits for its slot; a late one never waits, however late it is.
TEST(FramePacing, LateFramesStartTheNextAtOnce) {
    using namespace std::chrono_literals;
    using Clock = engine::FramePacer::Clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(1s) / 60;
    engine::FramePacer pacer;
    Clock::time_point now{};
    now += 1000s;
    EXPECT_EQ(pacer.Next(now, period), now) << "the first frame starts the count";
    struct Case {
        Clock::duration work;  // how long the frame took
        Clock::duration wait;  // how long the pacer then waits
    };
    const Case cases[] = {
        {5ms, period - 5ms},                        // on time: waits for the slot
        {5ms, period - 5ms},  {period + 3ms, 0ms},  // late by less than a period: no wait
        {5ms, period - 8ms},                        // the next slot keeps the rhythm
        {3 * period, 0ms},    // late by several periods: no wait, and the debt is dropped
        {5ms, period - 5ms},  // a whole period from the late frame's end
        {period + 14ms, 0ms}, {period + 14ms, 0ms}, {period + 14ms, 0ms},  // steadily late: never waits
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        now += cases[i].work;
        const auto next = pacer.Next(now, period);
        EXPECT_EQ(next - now, cases[i].wait) << "frame " << i;
        now = std::max(now, next);
    }
}

TEST(FramePacing, UnchangedFramesAreKeptChangedOnesDrawn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    engine::Engine::Reset();
    engine::DesktopOptions options;
    options.width = 320;
    options.height = 240;
    options.vsync = false;
    auto platform = engine::CreateDesktopPlatform(options);
    ASSERT_NE(platform, nullptr);
    engine::Engine::SetPlatform(std::move(platform));
    engine::Platform* p = engine::Engine::GetPlatform();
    {
        auto camNode = engine::Node::Create("Camera");
        camNode->AddComponent<engine::Camera>();
        camNode->GetTransform().SetPosition({0, 0, -5});
        auto cube = engine::Node::Create("Cube");
        auto* r = cube->AddComponent<engine::MeshRenderer>();
        r->SetMesh(engine::Mesh::Cube());
        auto mat = std::make_shared<engine::Material>("Standard");
        r->SetMaterial(mat);
        auto canvasNode = engine::Node::Create("Canvas");
        canvasNode->AddComponent<engine::Canvas>();
        auto panel = engine::Node::Create("Panel", canvasNode.get());
        panel->AddComponent<engine::RectTransform>()->SetSizeDelta({100, 100});
        auto* img = panel->AddComponent<engine::Image>();

        p->Render();
        p->Render();
        auto drawn = [] { return engine::LastRenderStats().framesDrawn; };
        const std::size_t start = drawn();
        const std::size_t kept = engine::LastRenderStats().framesKept;
        for (int i = 0; i < 3; ++i) p->Render();
        EXPECT_EQ(drawn(), start) << "a still scene is not drawn again";
        EXPECT_EQ(engine::LastRenderStats().framesKept, kept + 3);

        struct Change {
            const char* what;
            std::function<void()> apply;
        };
        const Change changes[] = {
            {"a node moves",
             [&] {
                 cube->GetTransform().SetPosition({0.1f, 0, 0});
             }},
            {"a material colour",
             [&] {
                 mat->SetColor({1, 0, 0, 1});
             }},
            {"the camera turns",
             [&] {
                 camNode->GetTransform().SetLocalEulerDegrees({0, 5, 0});
             }},
            {"a UI colour",
             [&] {
                 img->SetColor({0, 1, 0, 1});
             }},
            {"a renderer is hidden", [&] { cube->SetActive(false); }},
        };
        for (const Change& c : changes) {
            const std::size_t before = drawn();
            c.apply();
            p->Render();
            EXPECT_EQ(drawn(), before + 1) << c.what;
            p->Render();
            EXPECT_EQ(drawn(), before + 1) << c.what << ", then still";
        }
        {
            // A camera drifting a small fraction of a pixel each frame (a floating menu viewpoint) shows
            // the same picture until the drift since the last drawn frame adds up to about half a pixel.
            cube->SetActive(true);
            p->Render();
            const std::size_t before = drawn();
            glm::vec3 at = camNode->GetTransform().Position();
            int frames = 0;
            while (frames < 200 && drawn() == before) {
                at.x += 0.0005f;
                camNode->GetTransform().SetPosition(at);
                p->Render();
                ++frames;
            }
            EXPECT_EQ(drawn(), before + 1);
            EXPECT_GT(frames, 8) << "drifts well under a pixel are not drawn";
            EXPECT_LT(frames, 80) << "the drift adds up against the last drawn frame";
        }
        const std::size_t before = drawn();
        ASSERT_TRUE(engine::SaveScreenshot(std::string(DORVEK_BINARY_DIR) + "/frame_pacing_test.png"));
        EXPECT_EQ(drawn(), before + 1) << "a screenshot always draws";
    }
    engine::Engine::Reset();
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
}
