// CPU time per frame of the main menu's UI (layout, pointer handling, text layout and batching into
// vertices) and its draw-call count. Target: under 1 ms and at most 10 draw calls per menu frame.
#include <benchmark/benchmark.h>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiBatch.h"
#include "engine/ui/UiSystem.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/UiShowHide.h"

namespace {

void BM_MainMenuFrame(benchmark::State& state) {
    engine::Engine::Reset();
    engine::Input::SetScreenSize({float(state.range(0)), float(state.range(1))});
    Dorvek::Localization::LocalKit::OnRuntimeInitialize();
    Dorvek::Localization::LocalKit::SetLanguageIndex(0, true);
    auto canvasNode = engine::Node::Create("GameCanvas");
    canvasNode->AddComponent<engine::Canvas>();
    auto menu = engine::Instantiate("States/State_Main", canvasNode.get());
    if (!menu) {
        state.SkipWithError("States/State_Main is missing");
        return;
    }
    Dorvek::UiShowHide::ShowAll(*menu);
    engine::Engine::Advance(2.0);  // shown, texts laid out, size fitting done
    engine::UiBatch batch;
    for (auto _ : state) {
        engine::Engine::Step(1.0f / 60.0f);
        engine::UiSystem::Build(batch);
        benchmark::DoNotOptimize(batch.Vertices().data());
    }
    state.counters["draw_calls"] = double(batch.DrawCalls());
    state.counters["vertices"] = double(batch.Vertices().size());
    engine::Engine::Reset();
}
BENCHMARK(BM_MainMenuFrame)->Args({1280, 720})->Args({2400, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
