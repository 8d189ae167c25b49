/*
 * Checks the soft shadow under a car: how strong it is, where it lies and at which distances it is
 * shown. The first test calls the alpha formula directly with chosen inputs. The other two build a
 * ground mesh and real cars, attach an AmbientPlane and a MeshRenderer to a child node of each
 * car, and step the engine so that the component places, fades or hides the plane. Both reset the
 * engine at the start and end, since nodes and settings are shared state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarBuilder.h"
#include "engine/vehicle/CarController.h"
#include "game/cars/BlobShadow.h"

namespace game {
namespace {

TEST(BlobShadowTest, AlphaFadesWithHeightAndLean) {
    const glm::vec3 up(0, 1, 0);
    struct Case {
        bool hit;
        float distance;
        glm::vec3 normal, carUp;
        float expected;
    };
    // A unit vector whose y is cos 60 = 0.5, so its dot product with up is 0.5.
    const glm::vec3 tilted(0.0f, 0.5f, 0.8660254f);  // leaning 60 degrees
    // The expected value is a height factor times a lean factor. Height fades over four units
    // above the resting 0.8: at 2.8 that is 1 - 2/4 = 0.5. Lean is the dot product of the two up
    // vectors plus 0.3, held between 0 and 1, so 60 degrees gives 0.8 and upright stays at 1. With
    // no hit the result is -74.7: the dot product drops out, and the formula does not clamp the
    // total.
    const Case cases[] = {
        {true, 0.8f, up, up, 1.0f},                     // resting at its height
        {true, 2.8f, up, up, 0.5f},                     // two units higher: half
        {true, 4.8f, up, up, 0.0f},                     // gone at four
        {true, 0.8f, up, tilted, 0.5f + 0.3f},          // leaning: less
        {true, 0.8f, up, -up, 0.0f},                    // on its roof
        {false, 0.0f, up, up, (1.0f - 250.0f) * 0.3f},  // nothing below: far under zero
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AmbientPlane::AlphaFor(c.hit, c.distance, 0.8f, c.normal, c.carUp, 0.3f), c.expected,
                    1e-4f);
}

TEST(BlobShadowTest, LiesOnTheSurfaceUnderTheCarTurnedWithIt) {
    engine::Engine::Reset();
    auto ground = engine::Node::Create("ground");
    ground->SetLayer(engine::Layers::Road);
    auto* m = ground->AddComponent<engine::MeshCollider>();
    m->vertices = {{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}};
    // Both triangles are wound so that their right-hand normals point up, towards the car.
    m->indices = {0, 2, 1, 0, 3, 2};
    glm::quat yaw = glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0));
    // Built 1.5 above the ground so that it has to fall, and turned 40 degrees so that a shadow
    // ignoring the car's heading would be noticed.
    engine::CarController* car = engine::CarBuilder::Build("car", nullptr, {3, 1.5f, 4}, yaw);
    auto plane = engine::Node::Create("shadow", &car->GetNode());
    auto* shadow = plane->AddComponent<AmbientPlane>();
    auto* renderer = plane->AddComponent<engine::MeshRenderer>();
    renderer->SetMaterial(std::make_shared<engine::Material>());
    // The shadow fades and hides the plane through this handle, so it is set before the first
    // step.
    shadow->meshRenderer = engine::HandleOf<engine::Component>(renderer);
    engine::Engine::Step(1.0f / 60.0f);
    auto& t = plane->GetTransform();
    // The plane is a child of a car still in the air, yet it must lie at ground height, flat, and
    // facing the car's way.
    EXPECT_NEAR(t.Position().y, 0.0f, 1e-3f);
    EXPECT_NEAR(t.Position().x, car->GetTransform().Position().x, 1e-3f);
    EXPECT_NEAR(t.Up().y, 1.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(t.Forward(), car->GetTransform().Forward()), 1.0f, 1e-3f);
    // Taken after a single frame, while the car is still near its starting height. The 60 steps
    // below give it one second to land and settle.
    float high = shadow->Alpha();
    for (int i = 0; i < 60; ++i) engine::Engine::Step(1.0f / 60.0f);
    EXPECT_GT(shadow->Alpha(), high) << "darker once the car has landed";
    EXPECT_NEAR(shadow->Alpha(), 1.0f, 0.05f) << "full strength under a resting car";
    // The alpha formula can leave the range 0 to 1, as the first test shows, but the colour given
    // to the material must not.
    float a = renderer->OwnMaterial(0)->GetColor("_Color").a;
    EXPECT_GE(a, 0.0f);
    EXPECT_LE(a, 1.0f);
    engine::Engine::Reset();
}

TEST(BlobShadowTest, OnlyCarsWithinTheShadowDetailsReachShowOne) {
    using D = engine::GraphicsSettings::Detail;
    engine::Engine::Reset();
    auto ground = engine::Node::Create("ground");
    ground->SetLayer(engine::Layers::Road);
    auto* m = ground->AddComponent<engine::MeshCollider>();
    // Larger than the other test's ground, so that the car 150 m out still has a surface under it.
    m->vertices = {{-200, 0, -200}, {200, 0, -200}, {200, 0, 200}, {-200, 0, 200}};
    m->indices = {0, 2, 1, 0, 3, 2};
    auto eye = engine::Node::Create("camera");
    eye->AddComponent<engine::Camera>();
    eye->GetTransform().SetPosition({0, 3, 0});
    // Cars 10, 50 and 150 m from the camera.
    const float distances[] = {10.0f, 50.0f, 150.0f};
    std::vector<engine::MeshRenderer*> renderers;
    std::vector<AmbientPlane*> shadows;
    for (float d : distances) {
        engine::CarController* car =
            engine::CarBuilder::Build("car", nullptr, {d, 0.5f, 0}, glm::quat(1, 0, 0, 0));
        auto plane = engine::Node::Create("shadow", &car->GetNode());
        auto* shadow = plane->AddComponent<AmbientPlane>();
        auto* renderer = plane->AddComponent<engine::MeshRenderer>();
        renderer->SetMaterial(std::make_shared<engine::Material>());
        shadow->meshRenderer = engine::HandleOf<engine::Component>(renderer);
        // Both lists are filled in the order of distances, so one index picks the same car in each
        // list and in a case's shown array.
        renderers.push_back(renderer);
        shadows.push_back(shadow);
    }
    struct Case {
        D detail;
        bool shown[3];
    } cases[] = {{D::Low, {true, false, false}},
                 {D::Medium, {true, true, false}},
                 {D::High, {true, true, true}},
                 {D::Low, {true, false, false}}};  // and back: the far ones hide again
    // The cases run in order on the same scene, so each one also tests changing the detail while
    // cars already exist.
    for (const Case& c : cases) {
        engine::GraphicsSettings::SetShadowDetail(c.detail);
        // Half a second of frames lets the new detail take effect before the renderers are read.
        for (int i = 0; i < 30; ++i) engine::Engine::Step(1.0f / 60.0f);
        for (std::size_t i = 0; i < renderers.size(); ++i) {
            EXPECT_EQ(renderers[i]->Enabled(), c.shown[i]) << "detail " << int(c.detail) << ", car " << i;
            // A shown shadow lies on the ground under its car.
            if (c.shown[i]) EXPECT_NEAR(shadows[i]->GetTransform().Position().y, 0.0f, 1e-3f);
        }
    }
    // The chosen detail is a saved setting, so its key is deleted to keep it from later tests.
    engine::Settings::DeleteKey("graphics_shadows");
    engine::Engine::Reset();
}

}  // namespace
}  // namespace game
