// The white starter car in daylight from the chase camera, in the real window (under Xvfb), on desktop
// GL and on OpenGL ES 3.0 as phones have: the filmic display mapping keeps the paint from clipping (at
// most 2 % of the car's pixels pure white), and the sun's shadow map (shadow detail Medium and up)
// darkens the ground beside and under the car where the blob shadow alone (Low) leaves it lit.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "game/cars/Car.h"
#include "game/cars/Factory.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestWindow.h"

namespace {

using Detail = engine::GraphicsSettings::Detail;

struct Shots {
    dorvek::test::Screenshot car, empty;
};

void Daylight(bool gles) {
    ASSERT_TRUE(dorvek::test::OpenTestWindow(640, 400, gles));
    const std::string tag = gles ? "gles" : "gl";
    {
        // The playground's daylight: its sun, sky light and haze.
        engine::RenderSettings::AmbientColor() = glm::vec3(0.42f, 0.46f, 0.52f);
        engine::RenderSettings::FogDensity() = 0.0f;
        auto sun = engine::Node::Create("Sun");
        sun->AddComponent<engine::Light>();
        sun->GetTransform().SetLocalEulerDegrees({50, -30, 0});
        auto camNode = engine::Node::Create("Camera");
        auto* cam = camNode->AddComponent<engine::Camera>();
        cam->SetBackgroundColor({0.55f, 0.75f, 0.95f, 1});
        camNode->GetTransform().SetPosition({0, 1.8f, -4.2f});
        camNode->GetTransform().LookAt({0, 0.6f, 0});
        auto ground = engine::Node::Create("Ground");
        auto* gr = ground->AddComponent<engine::MeshRenderer>();
        gr->SetMesh(engine::Mesh::Plane({60, 60}));
        auto asphalt = std::make_shared<engine::Material>("Standard");
        asphalt->SetColor({0.55f, 0.55f, 0.56f, 1});
        gr->SetMaterial(asphalt);

        auto model = game::Factory::Cars::CreatBaseModel(0);
        model->customization.bodyMaterialId = 20;  // the white solid paint
        game::Car* car = game::Factory::Cars::Create(*model, nullptr);
        ASSERT_NE(car, nullptr);
        if (auto* body = car->GetNode().GetComponent<engine::RigidBody>())
            body->SetType(engine::BodyType::Kinematic);
        car->GetNode().GetTransform().SetPosition({0, 0.05f, 0});
        engine::Engine::Advance(0.2);

        Shots high, low;
        engine::GraphicsSettings::SetShadowDetail(Detail::Medium);
        engine::Engine::Step(1.0f / 60.0f);
        high.car = dorvek::test::TakeScreenshot("car_daylight_" + tag);
        engine::GraphicsSettings::SetShadowDetail(Detail::Low);
        engine::Engine::Step(1.0f / 60.0f);
        low.car = dorvek::test::TakeScreenshot("car_daylight_noshadowmap_" + tag);
        car->GetNode().SetActive(false);
        engine::Engine::Step(1.0f / 60.0f);
        low.empty = dorvek::test::TakeScreenshot("car_daylight_empty_" + tag);
        ASSERT_EQ(high.car.w, low.empty.w);

        // The car's pixels (where the picture differs from the empty ground, brighter than its
        // shadow) and of those the ones clipped to pure white.
        long long carPixels = 0, white = 0, darkened = 0, groundPixels = 0;
        for (int y = 0; y < high.car.h; ++y)
            for (int x = 0; x < high.car.w; ++x) {
                const std::size_t i = (std::size_t(y) * std::size_t(high.car.w) + std::size_t(x)) * 3;
                const int withCar = low.car.Luma(i), without = low.empty.Luma(i);
                const bool isCar = std::abs(withCar - without) > 24 && withCar > without;
                if (isCar) {
                    ++carPixels;
                    if (high.car.px[i] >= 254 && high.car.px[i + 1] >= 254 && high.car.px[i + 2] >= 254)
                        ++white;
                }
                // Ground that the blob leaves as it was and the shadow map darkens.
                if (std::abs(withCar - without) <= 6) {
                    ++groundPixels;
                    if (high.car.Luma(i) < withCar - 20) ++darkened;
                }
            }
        const double pictures = double(high.car.w) * double(high.car.h);
        SCOPED_TRACE(tag);
        EXPECT_GT(double(carPixels) / pictures, 0.04) << "the car fills part of the chase view";
        EXPECT_LE(double(white) / double(std::max(1LL, carPixels)), 0.02) << white << " of " << carPixels;
        EXPECT_GT(double(darkened) / pictures, 0.01) << "the car's shadow falls on the ground";
        EXPECT_GT(groundPixels, 0);
    }
    engine::GraphicsSettings::SetShadowDetail(Detail::High);
    dorvek::test::CloseTestWindow();
}

TEST(CarLightingScreenshot, WhiteCarDoesNotClipAndCastsItsShadowOnGl) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    Daylight(false);
}

TEST(CarLightingScreenshot, WhiteCarDoesNotClipAndCastsItsShadowOnGles) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    Daylight(true);
}

}  // namespace
