// Cost of one physics step (world step plus every car's wheels and forces) with 1, 4, 16 and 32 cars
// driving circles on a playground-sized static mesh closed by walls, so no car leaves the road: every
// 50 steps the run checks that every car is on the road (inside it, near its surface, a wheel touching
// at least every other check) and fails if one is not, so the figure is never that of cars in free fall.
// Target: at most 2 ms per step with 16 cars. Each run with more than one car reports its cost relative to
// the 1-car run
// ("ratio_to_1").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/BenchRoad.h"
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
    dorvek::bench::BuildClosedRoad("Playground", 200, 2.0f);
}

constexpr float kHalf = 200.0f;

// Why a car is not on the road, or empty when every car is. A car may leave the ground for a moment
// (cars bump into each other in the crowded runs); one that has had no wheel down at two checks in a
// row (50 steps apart) is off the road. `airborne` keeps, per car, whether it was in the air last time.
std::string OffRoad(const std::vector<engine::CarController*>& cars, std::vector<bool>& airborne) {
    airborne.resize(cars.size(), false);
    for (std::size_t i = 0; i < cars.size(); ++i) {
        const glm::vec3 p = cars[i]->GetNode().GetTransform().Position();
        if (std::abs(p.x) > kHalf || std::abs(p.z) > kHalf || p.y < -2.0f || p.y > 4.0f)
            return "car " + std::to_string(i) + " left the road";
        const bool up = cars[i]->GroundedWheels() == 0;
        if (up && airborne[i]) return "car " + std::to_string(i) + " has no wheel on the road";
        airborne[i] = up;
    }
    return {};
}

void BM_PhysicsStep(benchmark::State& state) {
    engine::Engine::Reset();
    BuildPlayground();
    const int cars = static_cast<int>(state.range(0));
    std::vector<engine::CarController*> fleet;
    for (int i = 0; i < cars; ++i) {
        // Two rings of starting places, far enough apart that the circles do not cross much.
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(cars);
        const float r = i % 2 == 0 ? 60.0f : 120.0f;
        auto* car = engine::CarBuilder::Build("car", nullptr, {std::cos(a) * r, 1.0f, std::sin(a) * r},
                                              glm::angleAxis(a, glm::vec3(0, 1, 0)));
        car->SetThrottle(0.6f);
        car->SetSteer(i % 2 == 0 ? 0.4f : -0.4f);
        fleet.push_back(car);
    }
    const float dt = engine::Time::FixedDeltaTime();
    for (int i = 0; i < 100; ++i) engine::Engine::Step(dt);  // settle and get moving
    double seconds = 0.0;
    long long steps = 0;
    std::vector<bool> airborne;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        engine::Engine::Step(dt);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++steps;
        if (steps % 50 == 0) {
            state.PauseTiming();
            const std::string off = OffRoad(fleet, airborne);
            state.ResumeTiming();
            if (!off.empty()) {
                state.SkipWithError(off.c_str());
                break;
            }
        }
    }
    if (const std::string off = OffRoad(fleet, airborne); !off.empty()) state.SkipWithError(off.c_str());
    double micros = steps > 0 ? seconds / static_cast<double>(steps) * 1e6 : 0.0;
    state.counters["us_per_step"] = micros;
    if (cars == 1) oneCarMicros = micros;
    if (cars > 1 && oneCarMicros > 0.0) state.counters["ratio_to_1"] = micros / oneCarMicros;
    engine::Engine::Reset();
}
BENCHMARK(BM_PhysicsStep)->Arg(1)->Arg(4)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
