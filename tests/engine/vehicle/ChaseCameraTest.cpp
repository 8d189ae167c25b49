#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarBuilder.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/CarEngineSound.h"
#include "engine/vehicle/ChaseCamera.h"

namespace {

using engine::ChaseCamera;
using engine::Node;

class ChaseCameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::Reset();
        ChaseCamera::OrbitInput::Active = false;
        ChaseCamera::OrbitInput::Delta = glm::vec2(0.0f);
        auto g = Node::Create("ground");
        auto* m = g->AddComponent<engine::MeshCollider>();
        m->vertices = {{-1000, 0, -1000}, {1000, 0, -1000}, {1000, 0, 1000}, {-1000, 0, 1000}};
        m->indices = {0, 2, 1, 0, 3, 2};
        car = engine::CarBuilder::Build("car", nullptr, {0, 0.3f, 0});
        auto camNode = Node::Create("camera");
        camNode->AddComponent<engine::Camera>();
        cam = camNode->AddComponent<ChaseCamera>();
        cam->SetTarget(&car->GetNode());
    }
    void TearDown() override {
        engine::Engine::Reset();
        ChaseCamera::OrbitInput::Active = false;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(1.0f / 60.0f);
    }
    engine::CarController* car = nullptr;
    ChaseCamera* cam = nullptr;
};

TEST_F(ChaseCameraTest, FollowsBehindTheCarAndCyclesItsViewModes) {
    car->SetThrottle(1.0f);
    Frames(240);
    auto& ct = car->GetTransform();
    auto& t = cam->GetTransform();
    glm::vec3 toCam = t.Position() - ct.Position();
    EXPECT_LT(glm::dot(toCam, ct.Forward()), -3.0f) << "behind";
    EXPECT_GT(toCam.y, 1.0f) << "above";
    EXPECT_GT(glm::dot(t.Forward(), ct.Forward()), 0.8f) << "looking the way the car goes";
    EXPECT_GT(cam->GetNode().GetComponent<engine::Camera>()->FieldOfViewDegrees(), 62.0f) << "wider at speed";

    std::vector<ChaseCamera::ViewMode> seen;
    for (int i = 0; i < 5; ++i) {
        cam->NextViewMode();
        seen.push_back(cam->Mode());
        Frames(1);
    }
    using M = ChaseCamera::ViewMode;
    EXPECT_EQ(seen, (std::vector<M>{M::FarChase, M::Hood, M::TopDown, M::Chase, M::FarChase}));
    cam->SetMode(M::Hood);
    Frames(1);
    EXPECT_LT(glm::length(t.Position() - ct.Position()), 2.0f) << "the bonnet view rides on the car";
    cam->SetMode(M::TopDown);
    Frames(1);
    EXPECT_GT(t.Position().y - ct.Position().y, 20.0f);
    EXPECT_LT(t.Forward().y, -0.9f);
}

TEST_F(ChaseCameraTest, OrbitInputSwingsTheViewAndItEasesBackAfterward) {
    Frames(10);
    ChaseCamera::OrbitInput::Active = true;
    ChaseCamera::OrbitInput::Delta = {0.5f, 0.2f};
    Frames(1);
    EXPECT_FLOAT_EQ(cam->HorizontalOrbitDeg(), 0.5f * cam->horizontalOrbitSpeed);
    EXPECT_FLOAT_EQ(cam->VerticalOrbitDeg(), -0.2f * cam->verticalOrbitSpeed);
    Frames(1);
    EXPECT_FLOAT_EQ(cam->HorizontalOrbitDeg(), 1.0f * cam->horizontalOrbitSpeed);
    ChaseCamera::OrbitInput::Active = false;
    Frames(60);
    EXPECT_FLOAT_EQ(cam->HorizontalOrbitDeg(), 1.0f * cam->horizontalOrbitSpeed) << "held during the pause";
    Frames(300);
    EXPECT_LT(std::abs(cam->HorizontalOrbitDeg()), 1.0f);
}

TEST_F(ChaseCameraTest, EngineSoundPitchFollowsTheRpm) {
    EXPECT_FLOAT_EQ(engine::CarEngineSound::PitchFor(900, 3000), 0.3f);
    EXPECT_FLOAT_EQ(engine::CarEngineSound::PitchFor(6000, 3000), 2.0f);
    EXPECT_FLOAT_EQ(engine::CarEngineSound::PitchFor(20000, 3000), 4.0f);
    auto* sound = car->GetNode().AddComponent<engine::CarEngineSound>();
    sound->engineClip = engine::AudioClip::Tone(110.0f, 1.0f);
    Frames(30);
    auto* src = sound->EngineSource();
    ASSERT_NE(src, nullptr);
    EXPECT_TRUE(src->IsPlaying());
    float idle = src->Pitch();
    car->SetThrottle(1.0f);
    Frames(90);
    EXPECT_GT(car->EngineRpm(), 3000.0f);
    EXPECT_GT(src->Pitch(), idle + 0.3f);
}

}  // namespace
