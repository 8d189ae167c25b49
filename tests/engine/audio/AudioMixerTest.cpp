// The mixer heard offline: positional sources through the listener, the voice budget, ducking, the
// limiter, and a steady mix that allocates nothing.
#include "engine/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "tests/support/AllocationCounter.h"

namespace {

constexpr int kRate = 44100;

struct Levels {
    double left = 0.0, right = 0.0;
    double Loudness() const { return std::sqrt((left * left + right * right) / 2.0); }
    // -1 all left .. 1 all right.
    double Pan() const { return (right - left) / std::max(1e-9, right + left); }
};

Levels Render(int frames) {
    std::vector<float> out(std::size_t(frames) * 2);
    engine::AudioDevice::Mix(out.data(), frames, kRate);
    double l = 0, r = 0;
    for (int i = 0; i < frames; ++i) {
        l += double(out[i * 2]) * out[i * 2];
        r += double(out[i * 2 + 1]) * out[i * 2 + 1];
    }
    return {std::sqrt(l / frames), std::sqrt(r / frames)};
}

class AudioMixerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::AudioDevice::OpenOffline();
        engine::AudioDevice::SetVoiceBudget(24);
        // The listener looks along +z, so +x is its right.
        listener = engine::Node::Create("Camera");
        listener->AddComponent<engine::AudioListener>();
        engine::Engine::Step(1.0f / 60);
    }
    void TearDown() override {
        engine::Engine::Reset();
        engine::AudioDevice::Close();
        engine::AudioDevice::SetVoiceBudget(24);
    }
    engine::AudioSource* Speaker(const glm::vec3& at, float hz, bool spatial = true) {
        auto node = engine::Node::Create("Speaker");
        node->GetTransform().SetPosition(at);
        auto* s = node->AddComponent<engine::AudioSource>();
        s->SetClip(engine::AudioClip::Tone(hz, 1.0f, 22050));
        s->SetLoop(true);
        s->SetSpatial(spatial);
        s->SetDistances(5.0f, 200.0f);
        s->SetVolume(0.25f);  // a few together stay below the limiter
        s->Play();
        nodes.push_back(node);
        return s;
    }
    std::shared_ptr<engine::Node> listener;
    std::vector<std::shared_ptr<engine::Node>> nodes;
};

TEST_F(AudioMixerTest, ACarPassingFromLeftToRightPansAcrossAndFadesWithDistance) {
    engine::AudioSource* car = Speaker({-60, 0, 10}, 220.0f);
    std::vector<Levels> pass;
    for (float x = -60; x <= 60.01f; x += 10.0f) {
        car->GetTransform().SetPosition({x, 0, 10});
        engine::Engine::Step(1.0f / 60);
        Render(441);  // the gains glide over one buffer
        pass.push_back(Render(2205));
    }
    // Left of the listener it is heard on the left, in front in the middle, right of it on the right.
    EXPECT_LT(pass.front().Pan(), -0.8);
    EXPECT_NEAR(pass[6].Pan(), 0.0, 0.05);
    EXPECT_GT(pass.back().Pan(), 0.8);
    for (std::size_t i = 1; i < pass.size(); ++i) EXPECT_GT(pass[i].Pan(), pass[i - 1].Pan()) << i;
    // Loudest when closest; each half of the pass falls off with distance.
    for (std::size_t i = 1; i <= 6; ++i) EXPECT_GT(pass[i].Loudness(), pass[i - 1].Loudness()) << i;
    for (std::size_t i = 7; i < pass.size(); ++i) EXPECT_LT(pass[i].Loudness(), pass[i - 1].Loudness()) << i;

    // Straight ahead: 6 dB per doubling of the distance past minDistance, silent beyond maxDistance.
    std::vector<double> loud;
    for (float d : {5.0f, 10.0f, 20.0f, 40.0f, 250.0f}) {
        car->GetTransform().SetPosition({0, 0, d});
        engine::Engine::Step(1.0f / 60);
        Render(441);
        loud.push_back(Render(2205).Loudness());
    }
    EXPECT_NEAR(loud[1] / loud[0], 0.5, 0.05);
    EXPECT_NEAR(loud[2] / loud[1], 0.5, 0.05);
    EXPECT_NEAR(loud[3] / loud[2], 0.5, 0.05);
    EXPECT_EQ(loud[4], 0.0);

    // The local car is not positional: as loud on both sides wherever it is.
    car->SetSpatial(false);
    car->GetTransform().SetPosition({-80, 0, 90});
    engine::Engine::Step(1.0f / 60);
    Render(441);
    const Levels local = Render(2205);
    EXPECT_NEAR(local.Pan(), 0.0, 1e-6);
    EXPECT_NEAR(local.Loudness(), loud[0], loud[0] * 0.05);
}

TEST_F(AudioMixerTest, TheBudgetDropsTheFarthestVoicesFirst) {
    engine::AudioDevice::SetVoiceBudget(4);
    engine::AudioSource* local = Speaker({0, 0, 500}, 330.0f, false);  // never dropped
    std::vector<engine::AudioSource*> remote;
    for (int i = 0; i < 6; ++i)
        remote.push_back(Speaker({0, 0, 10.0f + 10.0f * float(i)}, 200.0f + 37.0f * float(i)));
    engine::Engine::Step(1.0f / 60);
    Render(441);
    const double all = Render(4410).Loudness();
    EXPECT_EQ(engine::audio::Mixer::Get().LastStats().playing, 7);
    EXPECT_EQ(engine::audio::Mixer::Get().LastStats().mixed, 4);
    // What is heard is the local source and the three nearest: silencing the farthest changes nothing.
    for (int i = 3; i < 6; ++i) remote[std::size_t(i)]->SetMute(true);
    Render(441);
    EXPECT_NEAR(Render(4410).Loudness(), all, all * 0.02);
    remote[0]->SetMute(true);
    Render(441);
    EXPECT_LT(Render(4410).Loudness(), all * 0.97);
    // When a near voice ends, the next farthest comes back.
    for (int i = 3; i < 6; ++i) remote[std::size_t(i)]->SetMute(false);
    remote[0]->Stop();
    Render(441);
    EXPECT_EQ(engine::audio::Mixer::Get().LastStats().mixed, 4);
    EXPECT_EQ(engine::audio::Mixer::Get().LastStats().playing, 6);
    EXPECT_TRUE(local->IsPlaying());
}

TEST_F(AudioMixerTest, AnnouncementsDuckTheMusicAndTheLimiterKeepsTheSumBelowFullScale) {
    engine::AudioSource* music = Speaker({0, 0, 0}, 110.0f, false);
    music->SetMusic(true);
    music->SetVolume(0.5f);
    Render(441);
    const double open = Render(4410).Loudness();
    auto speaker = engine::Node::Create("Announcer");
    auto* announcer = speaker->AddComponent<engine::AudioSource>();
    announcer->PlayOneShot(engine::AudioClip::Tone(1000.0f, 1.0f), 0.0f, true);  // silent, still ducks
    Render(8820);
    const double ducked = Render(4410).Loudness();
    EXPECT_NEAR(ducked / open, engine::audio::Mixer::Get().duckLevel, 0.03);
    Render(44100);  // the announcement ends
    Render(44100);
    EXPECT_NEAR(Render(4410).Loudness(), open, open * 0.03);

    // Twenty loud tones at once: turned down, never clipped.
    for (int i = 0; i < 20; ++i) Speaker({0, 0, 0}, 150.0f + 20.0f * float(i), false)->SetVolume(1.0f);
    float peak = 0.0f;
    std::vector<float> out(1024 * 2);
    for (int b = 0; b < 40; ++b) {
        engine::AudioDevice::Mix(out.data(), 1024, kRate);
        for (float v : out) peak = std::max(peak, std::abs(v));
    }
    EXPECT_LT(peak, 0.95f);
    EXPECT_GT(peak, 0.6f);
}

TEST_F(AudioMixerTest, MixingSixteenCarsAllocatesNothing) {
    for (int i = 0; i < 16; ++i) {
        engine::AudioSource* car =
            Speaker({float(i) * 7.0f - 50.0f, 0, 20.0f + float(i)}, 90.0f + float(i) * 9.0f);
        car->PlayOneShot(engine::AudioClip::Tone(700.0f, 2.0f), 0.5f);
    }
    std::vector<float> out(441 * 2);
    engine::AudioDevice::Mix(out.data(), 441, kRate);
    dorvek::test::AllocationScope scope;
    for (int i = 0; i < 200; ++i) engine::AudioDevice::Mix(out.data(), 441, kRate);
    EXPECT_EQ(scope.Count(), 0);
}

}  // namespace
