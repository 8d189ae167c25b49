// The frame loop's own cost: 10 000 components with per-frame callbacks and 1 000 running routines
// (half waiting a frame, half waiting game time), reported per frame. Also counts heap allocations
// per steady-state frame, which must be zero.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "engine/core/Engine.h"
#include "engine/core/Task.h"
#include "engine/scene/Node.h"
#include "tests/support/AllocationCounter.h"

namespace {

class Ticker : public engine::Component {
  public:
    void OnUpdate() override { ++updates; }
    void OnLateUpdate() override { ++updates; }
    void OnFixedUpdate() override { ++updates; }
    long long updates = 0;
};

engine::Task<> FrameRoutine() {
    for (;;) co_await engine::NextFrame();
}
engine::Task<> TimedRoutine() {
    for (;;) co_await engine::WaitSeconds(0.05);
}

void BM_FrameLoop(benchmark::State& state) {
    engine::Engine::Reset();
    const int components = static_cast<int>(state.range(0));
    const int routines = static_cast<int>(state.range(1));
    std::vector<Ticker*> tickers;
    for (int i = 0; i < components / 10; ++i) {
        auto node = engine::Node::Create("n");
        for (int j = 0; j < 10; ++j) tickers.push_back(node->AddComponent<Ticker>());
    }
    for (int i = 0; i < routines; ++i)
        tickers[static_cast<std::size_t>(i) % tickers.size()]->StartRoutine(i % 2 ? FrameRoutine()
                                                                                  : TimedRoutine());
    for (int i = 0; i < 10; ++i) engine::Engine::Step(1.0f / 60.0f);  // warm up: all started, lists sized

    long long before = dorvek::test::allocationCount;
    long long frames = 0;
    for (auto _ : state) {
        engine::Engine::Step(1.0f / 60.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(dorvek::test::allocationCount - before) / static_cast<double>(frames));
    state.SetItemsProcessed(frames);
    engine::Engine::Reset();
}
BENCHMARK(BM_FrameLoop)->Args({10000, 1000})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
