// Every car of the line-up in the showroom, in the real window (under Xvfb), in two paints and with a
// vinyl: the car must cover a good part of the picture, in its paint colour where its body is.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/scene/Node.h"
#include "game/cars/Car.h"
#include "game/cars/CarShowroom.h"
#include "game/cars/Factory.h"

#include "tests/support/Screenshot.h"

namespace {

// Where two pictures of the same stage differ: the share of the picture, and the middle of those
// pixels in 0..1 of the width and height.
struct Ink {
    float share = 0.0f;
    glm::vec2 centre{0.0f};
};
Ink Difference(const dorvek::test::Screenshot& with, const dorvek::test::Screenshot& without) {
    Ink ink;
    long long n = 0;
    double sx = 0, sy = 0;
    for (int y = 0; y < with.h; ++y)
        for (int x = 0; x < with.w; ++x) {
            const std::size_t i = (std::size_t(y) * with.w + x) * 3;
            const int d = std::abs(with.px[i] - without.px[i]) +
                          std::abs(with.px[i + 1] - without.px[i + 1]) +
                          std::abs(with.px[i + 2] - without.px[i + 2]);
            if (d > 30) {
                ++n;
                sx += x;
                sy += y;
            }
        }
    ink.share = float(n) / float(with.w * with.h);
    if (n) ink.centre = {float(sx / double(n)) / float(with.w), float(sy / double(n)) / float(with.h)};
    return ink;
}

// Share of the picture that differs from the backdrop colour.
float CarCover(const dorvek::test::Screenshot& shot, const glm::vec4& backdrop) {
    int n = 0;
    for (int y = 0; y < shot.h; ++y)
        for (int x = 0; x < shot.w; ++x) {
            const unsigned char* p = &shot.px[(std::size_t(y) * shot.w + x) * 3];
            const float d = std::abs(p[0] / 255.0f - backdrop.r) + std::abs(p[1] / 255.0f - backdrop.g) +
                            std::abs(p[2] / 255.0f - backdrop.b);
            if (d > 0.12f) ++n;
        }
    return float(n) / float(shot.w * shot.h);
}

}  // namespace

TEST(ShowroomScreenshot, EveryCarInTwoPaintsAndAVinyl) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    engine::Engine::Reset();
    engine::DesktopOptions options;
    options.vsync = false;
    options.width = 960;
    options.height = 600;
    auto platform = engine::CreateDesktopPlatform(options);
    ASSERT_NE(platform, nullptr);
    engine::Engine::SetPlatform(std::move(platform));
    const int cars = static_cast<int>(game::Factory::Cars::GetAll().size());
    ASSERT_EQ(cars, 8);
    struct Paint {
        int body, vinyl, vinylColor;
    };
    const Paint paints[] = {{-1, 0, 0}, {31, 1, 0}};
    for (int id = 0; id < cars; ++id) {
        for (int p = 0; p < 2; ++p) {
            auto model = game::Factory::Cars::CreatBaseModel(id);
            if (paints[p].body >= 0) model->customization.bodyMaterialId = std::uint8_t(paints[p].body);
            model->customization.vinylId = std::uint8_t(paints[p].vinyl);
            model->customization.vinylColorId = std::uint8_t(paints[p].vinylColor);
            auto stage = game::CarShowroom::Build(*model);
            ASSERT_NE(stage.car, nullptr);
            engine::Engine::Advance(0.3);
            const std::string path = std::string(DORVEK_BINARY_DIR) + "/showroom_" + std::to_string(id) +
                                     "_" + std::to_string(p) + ".png";
            ASSERT_TRUE(engine::SaveScreenshot(path));
            dorvek::test::Screenshot shot, empty;
            ASSERT_TRUE(shot.Load(path));
            // The same stage without the car: what differs is the car (and its shadow).
            stage.car->GetNode().SetActive(false);
            engine::Engine::Advance(0.05);
            const std::string emptyPath = std::string(DORVEK_BINARY_DIR) + "/showroom_empty.png";
            ASSERT_TRUE(engine::SaveScreenshot(emptyPath));
            ASSERT_TRUE(empty.Load(emptyPath));
            SCOPED_TRACE(path);
            const Ink ink = Difference(shot, empty);
            EXPECT_GT(ink.share, 0.12f) << "the car covers a good part of the showroom";
            EXPECT_NEAR(ink.centre.x, 0.5f, 0.12f) << "and stands in the middle";
            EXPECT_NEAR(ink.centre.y, 0.5f, 0.15f);
            engine::Destroy(stage.root.get());
            engine::Engine::Advance(0.05);
        }
    }
    engine::Engine::Reset();
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
}

// Not a check: pictures of one car from several sides for whoever works on the models
// (DORVEK_CAR_VIEWS=3 ctest ... renders car 3).
TEST(ShowroomScreenshot, ViewsOfOneCarOnRequest) {
    const char* which = std::getenv("DORVEK_CAR_VIEWS");
    if (!which || !std::getenv("DISPLAY")) GTEST_SKIP() << "set DORVEK_CAR_VIEWS to a car id";
    engine::Engine::Reset();
    engine::DesktopOptions options;
    options.vsync = false;
    options.width = 960;
    options.height = 600;
    engine::Engine::SetPlatform(engine::CreateDesktopPlatform(options));
    auto model = game::Factory::Cars::CreatBaseModel(std::atoi(which));
    model->customization.bodyMaterialId = 31;
    auto stage = game::CarShowroom::Build(*model);
    const glm::vec3 views[] = {
        {0, 0.15f, 1}, {1, 0.15f, 0}, {0, 0.15f, -1}, {0.01f, 1, 0.01f}, {0.7f, 0.3f, -0.7f}};
    for (int i = 0; i < 5; ++i) {
        game::CarShowroom::Frame(stage, views[i]);
        engine::Engine::Advance(0.1);
        engine::SaveScreenshot(std::string(DORVEK_BINARY_DIR) + "/view_" + which + "_" + std::to_string(i) +
                               ".png");
    }
    engine::Engine::Reset();
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
}

// The line-up in one picture (docs/cars.png comes from here): every car on its own stage in factory
// paint, four to a row.
TEST(ShowroomScreenshot, TheLineUpOnOneSheet) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    engine::Engine::Reset();
    engine::DesktopOptions options;
    options.vsync = false;
    options.width = 1600;
    options.height = 640;
    engine::Engine::SetPlatform(engine::CreateDesktopPlatform(options));
    const int cars = static_cast<int>(game::Factory::Cars::GetAll().size());
    std::vector<game::CarShowroom::Stage> stages;
    for (int id = 0; id < cars; ++id) {
        auto model = game::Factory::Cars::CreatBaseModel(id);
        // A different vinyl on each car, in white or black, so the sheet shows the decals too.
        model->customization.vinylId = std::uint8_t(id + 1);
        static const std::uint8_t inks[] = {1, 1, 0, 0, 1, 1, 0, 0};
        model->customization.vinylColorId = inks[id % 8];
        auto stage = game::CarShowroom::Build(*model, {id * 100.0f, 0, 0});
        ASSERT_NE(stage.car, nullptr);
        game::CarShowroom::Frame(stage);
        const float w = 1.0f / 4.0f, h = 1.0f / 2.0f;
        stage.camera->SetViewport({float(id % 4) * w, float(1 - id / 4) * h, w, h});
        stages.push_back(stage);
    }
    engine::Engine::Advance(0.3);
    const std::string path = std::string(DORVEK_BINARY_DIR) + "/lineup.png";
    ASSERT_TRUE(engine::SaveScreenshot(path));
    dorvek::test::Screenshot shot;
    ASSERT_TRUE(shot.Load(path));
    EXPECT_GT(CarCover(shot, stages[0].camera->BackgroundColor()), 0.2f);
    engine::Engine::Reset();
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
}
