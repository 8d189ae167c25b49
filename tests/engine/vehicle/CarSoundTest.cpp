// A car's sounds on the test car: heard from where it is when someone else drives it, and each of
// its sounds answering what the car does (tyres, shifts, nitro, landing).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarBuilder.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/CarEngineSound.h"
#include "engine/vehicle/GroundSurface.h"

namespace {

using engine::Node;

constexpr int kRate = 44100;

class CarSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::AudioDevice::OpenOffline();
        auto g = Node::Create("ground");
        auto* m = g->AddComponent<engine::MeshCollider>();
        m->vertices = {{-1000, 0, -1000}, {1000, 0, -1000}, {1000, 0, 1000}, {-1000, 0, 1000}};
        m->indices = {0, 2, 1, 0, 3, 2};
        ground = g;
    }
    void TearDown() override {
        engine::Engine::Reset();
        engine::AudioDevice::Close();
    }
    engine::CarEngineSound* Sounds(engine::CarController* car) {
        auto* s = car->GetNode().AddComponent<engine::CarEngineSound>();
        s->engineClip = engine::AudioClip::Tone(100.0f, 1.0f);
        s->skidClip = engine::AudioClip::Tone(900.0f, 1.0f);
        s->nitroClip = engine::AudioClip::Tone(300.0f, 1.0f);
        s->shiftClip = engine::AudioClip::Tone(600.0f, 0.1f);
        s->landClip = engine::AudioClip::Tone(60.0f, 0.3f);
        s->dirtClip = engine::AudioClip::Tone(80.0f, 1.0f);
        return s;
    }
    // Steps one frame and renders it; returns its left and right RMS.
    static glm::dvec2 Frame() {
        engine::Engine::Step(1.0f / 50);
        std::vector<float> out(882 * 2);
        engine::AudioDevice::Mix(out.data(), 882, kRate);
        glm::dvec2 e(0.0);
        for (int i = 0; i < 882; ++i)
            e += glm::dvec2(out[i * 2] * out[i * 2], out[i * 2 + 1] * out[i * 2 + 1]);
        return glm::sqrt(e / 882.0);
    }
    std::shared_ptr<Node> ground;
};

TEST_F(CarSoundTest, ARemoteCarPassingLeftToRightPansAcrossAndFadesWithDistance) {
    // The listener (the chase camera of the local player) stands 15 m off the road, looking across it.
    auto ear = Node::Create("camera");
    ear->GetTransform().SetPosition({0, 1.5f, -15});
    ear->AddComponent<engine::AudioListener>();
    // Someone else's car drives along +x through the listener's view, from its left to its right.
    engine::CarController* car = engine::CarBuilder::Build("remote", nullptr, {-90, 0.3f, 0});
    car->GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    car->SetExternalController(true);
    engine::CarEngineSound* sound = Sounds(car);
    struct Heard {
        float x;
        double loud, pan;
    };
    std::vector<Heard> heard;
    float level = 0.0f;
    for (int i = 0; i < 50 * 14 && car->GetTransform().Position().x < 90.0f; ++i) {
        car->SetThrottle(1.0f);
        const glm::dvec2 lr = Frame();
        // The engine's own level dips at each shift: compare frames where it held still, and take the
        // loudness per unit of it.
        const float now = sound->EngineSource()->Volume();
        const bool steady = std::abs(now - level) < 0.002f;
        level = now;
        if (i % 5 == 0 && i > 0 && steady)
            heard.push_back({car->GetTransform().Position().x,
                             std::sqrt((lr.x * lr.x + lr.y * lr.y) / 2) / now,
                             (lr.y - lr.x) / std::max(1e-9, lr.x + lr.y)});
    }
    ASSERT_TRUE(sound->EngineSource()->Spatial()) << "a car driven elsewhere is heard from where it is";
    ASSERT_GT(car->GetTransform().Position().x, 60.0f) << "the car passed";
    ASSERT_GT(heard.size(), 8u);
    const Heard* closest = &heard[0];
    for (const Heard& h : heard)
        if (std::abs(h.x) < std::abs(closest->x)) closest = &h;
    for (std::size_t i = 1; i < heard.size(); ++i) {
        const Heard &a = heard[i - 1], &b = heard[i];
        if (b.x - a.x < 3.0f) continue;
        // The pan moves from left to right as the car goes by...
        EXPECT_GT(b.pan, a.pan - 0.02) << "at x " << b.x;
        // ...and the car is louder while it comes closer and quieter as it goes away.
        if (b.x < -8.0f) EXPECT_GT(b.loud, a.loud * 0.98) << "coming, at x " << b.x;
        if (a.x > 8.0f) EXPECT_LT(b.loud, a.loud * 1.02) << "going, at x " << b.x;
    }
    EXPECT_LT(heard.front().pan, -0.6);
    EXPECT_GT(heard.back().pan, 0.6);
    EXPECT_NEAR(closest->pan, 0.0, 0.35);
    EXPECT_GT(closest->loud, 3.0 * heard.front().loud);
    EXPECT_GT(closest->loud, 3.0 * heard.back().loud);

    // Driven here, the same car is heard as it is: centred, whatever its place.
    car->SetExternalController(false);
    for (int i = 0; i < 3; ++i) Frame();
    const glm::dvec2 lr = Frame();
    EXPECT_FALSE(sound->EngineSource()->Spatial());
    EXPECT_NEAR(lr.x, lr.y, lr.x * 1e-3);
}

TEST_F(CarSoundTest, TyresShiftsNitroAndLandingsAreHeardWhenTheyHappen) {
    engine::CarController* car = engine::CarBuilder::Build("car", nullptr, {0, 0.3f, 0});
    engine::CarEngineSound* sound = Sounds(car);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_TRUE(sound->EngineSource()->IsPlaying());
    EXPECT_FALSE(sound->SkidSource()->IsPlaying()) << "a car standing still is quiet under its tyres";

    // Full throttle on a straight: gears change (each with its clunk), the tyres grip quietly.
    const std::size_t before = sound->EffectsSource()->PlayCount();
    float loudestGrip = 0.0f;
    for (int i = 0; i < 50 * 6; ++i) {
        car->SetThrottle(1.0f);
        Frame();
        if (i > 100) loudestGrip = std::max(loudestGrip, sound->SkidSource()->Volume());
    }
    EXPECT_GE(car->Powertrain().Gear(), 3);
    EXPECT_GE(sound->EffectsSource()->PlayCount(), before + 2) << "the shifts are heard";
    EXPECT_LT(loudestGrip, 0.05f);

    // Hard braking at speed squeals.
    float braking = 0.0f;
    for (int i = 0; i < 25; ++i) {
        car->SetThrottle(0.0f);
        car->SetBrake(1.0f);
        Frame();
        braking = std::max(braking, sound->SkidSource()->Volume());
    }
    EXPECT_GT(braking, 0.25f);
    car->SetBrake(0.0f);

    // A hard turn at speed slides the tyres and squeals too.
    for (int i = 0; i < 150; ++i) {
        car->SetThrottle(1.0f);
        Frame();
    }
    float turning = 0.0f;
    for (int i = 0; i < 60; ++i) {
        car->SetThrottle(1.0f);
        car->SetSteer(1.0f);
        Frame();
        turning = std::max(turning, sound->SkidSource()->Volume());
    }
    car->SetSteer(0.0f);
    EXPECT_GT(turning, 0.25f);

    // On dirt the gravel rumbles, more the faster the car goes; on the road it is quiet.
    EXPECT_FALSE(sound->DirtSource()->IsPlaying());
    ground->AddComponent<engine::GroundSurface>()->kind = engine::GroundSurface::Kind::Dirt;
    for (int i = 0; i < 100; ++i) {
        car->SetThrottle(1.0f);
        Frame();
    }
    EXPECT_TRUE(sound->DirtSource()->IsPlaying());
    EXPECT_GT(sound->DirtSource()->Volume(), 0.1f);

    // Nitro roars while it burns and stops after.
    engine::VehicleTuning tuning = car->Tuning();
    tuning.useNitros = true;
    car->ApplyTuning(tuning);
    for (int i = 0; i < 25; ++i) {
        car->SetThrottle(1.0f);
        car->SetBoost(1.0f);
        Frame();
    }
    EXPECT_TRUE(car->NitroActive());
    EXPECT_GT(sound->NitroSource()->Volume(), 0.3f);
    car->SetBoost(0.0f);
    for (int i = 0; i < 50; ++i) Frame();
    EXPECT_FALSE(sound->NitroSource()->IsPlaying());

    // A drop from a few metres lands with a thud.
    const std::size_t landed = sound->EffectsSource()->PlayCount();
    car->Transport(car->GetTransform().Position() + glm::vec3(0, 4, 0), car->GetTransform().Rotation());
    for (int i = 0; i < 100; ++i) Frame();
    EXPECT_GT(sound->EffectsSource()->PlayCount(), landed);
    EXPECT_EQ(sound->EffectsSource()->LastPlayed(), sound->landClip);

    // A car that cannot be driven (on show) falls silent.
    car->SetCanControl(false);
    Frame();
    EXPECT_FALSE(sound->EngineSource()->IsPlaying());
}

}  // namespace
