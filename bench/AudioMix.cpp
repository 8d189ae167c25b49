// The mixer's cost for a full room: 16 cars, each with its engine loop, tyre squeal and gravel
// rumble (48 positional voices, the game's own clips), 9 effects sounding and the stereo music (ducked
// while an announcement plays), with the listener turning. One iteration mixes 10 ms of sound (441 frames at
// 44.1 kHz, what the device asks for), so its time is the audio thread's cost per 10 ms of sound: the
// target is at most 1 ms. Also counts heap allocations per mixed buffer, which must be zero.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "tests/support/AllocationCounter.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 441;  // 10 ms

struct Room {
    std::vector<std::shared_ptr<engine::Node>> nodes;
    std::shared_ptr<engine::Node> ear;

    explicit Room(int cars) {
        engine::Engine::Reset();
        engine::AudioDevice::OpenOffline();
        ear = engine::Node::Create("Camera");
        ear->AddComponent<engine::AudioListener>();
        const char* engines[] = {"Sounds/Engine_1", "Sounds/Engine_2", "Sounds/Engine_3", "Sounds/Engine_4"};
        for (int i = 0; i < cars; ++i) {
            auto car = engine::Node::Create("Car");
            car->GetTransform().SetPosition(
                {std::cos(float(i)) * 8.0f * float(i + 1), 0, std::sin(float(i)) * 8.0f * float(i + 1)});
            for (const char* clip : {engines[i % 4], "Sounds/Skid_1", "Sounds/Dirt_1"}) {
                auto* s = car->AddComponent<engine::AudioSource>();
                s->SetClip(engine::AudioClip::Load(clip));
                s->SetLoop(true);
                s->SetSpatial(i != 0);  // the local car is heard as it is
                s->SetDistances(8.0f, 180.0f);
                s->SetVolume(0.4f);
                s->SetPitch(0.6f + 0.1f * float(i % 10));
                s->Play();
            }
            nodes.push_back(car);
        }
        // Effects, looped so they sound for the whole run; the goal's as an announcement.
        auto fx = engine::Node::Create("Effects");
        for (const char* clip : {"Sounds/Crash_1", "Sounds/Hit_1", "Sounds/BallKick_1", "Sounds/PanelOff_1",
                                 "Sounds/Pins_1", "Sounds/Coin_1", "Sounds/Land_1", "Sounds/Shift_1"}) {
            auto* s = fx->AddComponent<engine::AudioSource>();
            s->SetClip(engine::AudioClip::Load(clip));
            s->SetLoop(true);
            s->SetVolume(0.5f);
            s->Play();
        }
        auto* announcer = fx->AddComponent<engine::AudioSource>();
        announcer->SetClip(engine::AudioClip::Load("Sounds/Goal_1"));
        announcer->SetLoop(true);
        announcer->Play();
        announcer->PlayOneShot(engine::AudioClip::Load("Sounds/Whistle_1"), 0.0f, true);
        auto* music = fx->AddComponent<engine::AudioSource>();
        music->SetClip(engine::AudioClip::Load("Musics/Game_1"));
        music->SetMusic(true);
        music->SetIgnoreListenerVolume(true);
        music->SetLoop(true);
        music->Play();
        nodes.push_back(fx);
        engine::Engine::Step(1.0f / 60.0f);
    }
    ~Room() {
        nodes.clear();
        ear.reset();
        engine::Engine::Reset();
        engine::AudioDevice::Close();
    }
};

void BM_MixSixteenCars(benchmark::State& state) {
    Room room(16);
    engine::AudioDevice::SetVoiceBudget(int(state.range(0)));
    std::vector<float> out(kFrames * 2);
    engine::AudioDevice::Mix(out.data(), kFrames, kRate);
    long long buffers = 0;
    float angle = 0.0f;
    for (auto _ : state) {
        // The listener turns as a chase camera would between buffers (outside the timed mix).
        state.PauseTiming();
        angle += 0.01f;
        room.ear->GetTransform().SetRotation(glm::angleAxis(angle, glm::vec3(0, 1, 0)));
        room.ear->GetComponent<engine::AudioListener>()->OnLateUpdate();
        state.ResumeTiming();
        const long long allocs = dorvek::test::allocationCount;
        engine::AudioDevice::Mix(out.data(), kFrames, kRate);
        state.counters["allocs_per_buffer"] += double(dorvek::test::allocationCount - allocs);
        benchmark::DoNotOptimize(out.data());
        ++buffers;
    }
    const auto stats = engine::audio::Mixer::Get().LastStats();
    state.counters["allocs_per_buffer"] /= double(std::max(1LL, buffers));
    state.counters["voices_playing"] = stats.playing;
    state.counters["voices_mixed"] = stats.mixed;
    engine::AudioDevice::SetVoiceBudget(24);
}
// The game's budget of 24 voices, and every voice mixed.
BENCHMARK(BM_MixSixteenCars)->Arg(24)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
