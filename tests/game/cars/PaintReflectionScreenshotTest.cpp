// What car paint mirrors comes from the environment cube maps, in the real window (under Xvfb) on
// desktop GL and on OpenGL ES 3.0: a change of the sky shows in the paint after the sky's map is drawn
// again (once, not every frame), a reflection probe's room (a red ceiling) replaces the sky in the paint
// while the probe is enabled, and with the probe gone the paint mirrors the sky as before.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ReflectionProbe.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "game/cars/Car.h"
#include "game/cars/Factory.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestWindow.h"

namespace {

// Steps one frame; returns the draw calls it spent on the environment cube maps (none when the frame
// looked like the last one and was kept on screen). A change to the sky or the probe must be drawn in
// the very frame it happens, so a count of 6 right after it also shows the frame was not kept.
std::size_t Frame() {
    const std::size_t drawnBefore = engine::LastRenderStats().framesDrawn;
    engine::Engine::Step(1.0f / 60.0f);
    const engine::RenderStats stats = engine::LastRenderStats();
    return stats.framesDrawn == drawnBefore ? 0u : stats.environmentDrawCalls;
}

// How much redder than blue the car's pixels are on average (the car: where `withCar` differs from
// `empty`).
double Redness(const dorvek::test::Screenshot& shot, const dorvek::test::Screenshot& withCar,
               const dorvek::test::Screenshot& empty) {
    double sum = 0.0;
    long long n = 0;
    for (std::size_t i = 0; i + 2 < shot.px.size(); i += 3)
        if (std::abs(withCar.Luma(i) - empty.Luma(i)) > 24) {
            sum += double(shot.px[i]) - double(shot.px[i + 2]);
            ++n;
        }
    EXPECT_GT(n, 1000) << "the car fills part of the picture";
    return n ? sum / double(n) : 0.0;
}

void Reflections(bool gles) {
    ASSERT_TRUE(dorvek::test::OpenTestWindow(640, 400, gles));
    const std::string tag = gles ? "gles" : "gl";
    SCOPED_TRACE(tag);
    const glm::vec3 zenith = engine::RenderSettings::SkyZenith();
    {
        engine::RenderSettings::FogDensity() = 0.0f;
        auto sun = engine::Node::Create("Sun");
        sun->AddComponent<engine::Light>();
        sun->GetTransform().SetLocalEulerDegrees({50, -30, 0});
        auto camNode = engine::Node::Create("Camera");
        auto* cam = camNode->AddComponent<engine::Camera>();
        cam->SetBackgroundColor({0.3f, 0.3f, 0.3f, 1});
        // The room is only seen in reflections.
        cam->SetCullingMask(~engine::Layers::Mask(engine::Layers::Props));
        camNode->GetTransform().SetPosition({0, 2.2f, -4.2f});
        camNode->GetTransform().LookAt({0, 0.5f, 0});
        auto ground = engine::Node::Create("Ground");
        auto* gr = ground->AddComponent<engine::MeshRenderer>();
        gr->SetMesh(engine::Mesh::Plane({60, 60}));
        gr->SetMaterial(std::make_shared<engine::Material>("Standard"));

        // A red ceiling over the car, one-sided and facing down, with a probe at the car: the paint
        // mirrors it only if the probe's picture winds its triangles the right way.
        auto room = engine::Node::Create("Room");
        auto ceiling = engine::Node::Create("Ceiling", room.get());
        ceiling->SetLayer(engine::Layers::Props);
        auto* cr = ceiling->AddComponent<engine::MeshRenderer>();
        cr->SetMesh(engine::Mesh::Plane({14, 14}));
        auto red = std::make_shared<engine::Material>("Unlit");
        red->SetColor({0.95f, 0.05f, 0.05f, 1});
        cr->SetMaterial(red);
        cr->SetCastShadows(false);
        ceiling->GetTransform().SetLocalPosition({0, 3.0f, 0});
        ceiling->GetTransform().SetLocalEulerDegrees({180, 0, 0});
        auto* probe = room->AddComponent<engine::ReflectionProbe>();
        probe->ignoredLayers = engine::Layers::Mask(engine::Layers::Vehicles);
        room->GetTransform().SetPosition({0, 1.0f, 0});
        room->SetActive(false);

        auto model = game::Factory::Cars::CreatBaseModel(0);
        model->customization.bodyMaterialId = 20;  // the white solid paint
        game::Car* car = game::Factory::Cars::Create(*model, nullptr);
        ASSERT_NE(car, nullptr);
        if (auto* body = car->GetNode().GetComponent<engine::RigidBody>())
            body->SetType(engine::BodyType::Kinematic);
        car->GetNode().GetTransform().SetPosition({0, 0.05f, 0});
        engine::Engine::Advance(0.2);
        Frame();
        EXPECT_EQ(Frame(), 0u) << "a steady frame draws no cube map";
        const auto sky = dorvek::test::TakeScreenshot("paint_sky_" + tag);

        engine::RenderSettings::SkyZenith() = glm::vec3(0.9f, 0.1f, 0.1f);
        EXPECT_EQ(Frame(), 6u) << "the sky's map is drawn again, one draw a face";
        EXPECT_EQ(Frame(), 0u);
        const auto redSky = dorvek::test::TakeScreenshot("paint_redsky_" + tag);
        engine::RenderSettings::SkyZenith() = zenith;

        room->SetActive(true);
        EXPECT_GT(Frame(), 6u) << "the sky's map again, then the room's";
        EXPECT_EQ(Frame(), 0u) << "the room is drawn once";
        const auto inRoom = dorvek::test::TakeScreenshot("paint_room_" + tag);

        room->SetActive(false);
        EXPECT_EQ(Frame(), 0u) << "the sky's map is still up to date";
        const auto back = dorvek::test::TakeScreenshot("paint_back_" + tag);
        car->GetNode().SetActive(false);
        Frame();
        const auto empty = dorvek::test::TakeScreenshot("paint_empty_" + tag);

        const double base = Redness(sky, sky, empty);
        EXPECT_GT(Redness(redSky, sky, empty), base + 4.0) << "a red sky shows in the paint";
        EXPECT_GT(Redness(inRoom, sky, empty), base + 4.0) << "the red ceiling shows in the paint";
        EXPECT_NEAR(Redness(back, sky, empty), base, 1.0) << "without the probe the sky is back";
    }
    engine::RenderSettings::SkyZenith() = zenith;
    dorvek::test::CloseTestWindow();
}

TEST(PaintReflectionScreenshot, PaintMirrorsTheSkyAndTheProbesRoomOnGl) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    Reflections(false);
}

TEST(PaintReflectionScreenshot, PaintMirrorsTheSkyAndTheProbesRoomOnGles) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    Reflections(true);
}

}  // namespace
