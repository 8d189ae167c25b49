// Cost of one physics step (world step plus every car's wheels and forces) with 1 and with 16 cars
// driving on a playground-sized static mesh. Target: at most 2 ms per step with 16 cars. The 16-car run
// also reports its cost relative to the 1-car run ("ratio_to_1").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarBuilder.h"
#include "engine/vehicle/CarController.h"

namespace {

double oneCarMicros = 0.0;

// 400 m x 400 m of gently rolling road in 2 m cells: 80 000 triangles.
void BuildPlayground() {
    auto n = engine::Node::Create("Playground");
    n->SetLayer(engine::Layers::Road);
    auto* m = n->AddComponent<engine::MeshCollider>();
    const int cells = 200;
    const float size = 2.0f, half = cells * size * 0.5f;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            float px = x * size - half, pz = z * size - half;
            m->vertices.push_back({px, 0.4f * std::sin(px * 0.05f) * std::cos(pz * 0.04f), pz});
        }
    auto at = [&](int x, int z) { return static_cast<std::uint32_t>(z * (cells + 1) + x); };
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
            m->indices.insert(m->indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x, z),
                                                 at(x + 1, z + 1), at(x + 1, z)});
}

void BM_PhysicsStep(benchmark::State& state) {
    engine::Engine::Reset();
    BuildPlayground();
    const int cars = static_cast<int>(state.range(0));
    for (int i = 0; i < cars; ++i) {
        float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(cars);
        auto* car =
            engine::CarBuilder::Build("car", nullptr, {std::cos(a) * 60.0f, 1.0f, std::sin(a) * 60.0f},
                                      glm::angleAxis(a, glm::vec3(0, 1, 0)));
        car->SetThrottle(0.6f);
        car->SetSteer(i % 2 == 0 ? 0.4f : -0.4f);
    }
    const float dt = engine::Time::FixedDeltaTime();
    for (int i = 0; i < 100; ++i) engine::Engine::Step(dt);  // settle and get moving
    double seconds = 0.0;
    long long steps = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        engine::Engine::Step(dt);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++steps;
    }
    double micros = steps > 0 ? seconds / static_cast<double>(steps) * 1e6 : 0.0;
    state.counters["us_per_step"] = micros;
    if (cars == 1) oneCarMicros = micros;
    if (cars > 1 && oneCarMicros > 0.0) state.counters["ratio_to_1"] = micros / oneCarMicros;
    engine::Engine::Reset();
}
BENCHMARK(BM_PhysicsStep)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
