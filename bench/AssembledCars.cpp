// 16 assembled cars of the line-up on screen (run under Xvfb: xvfb-run -a -s "-screen 0 1280x720x24"),
// each built by the factory from a model in its own paint, wheels and vinyl, driving round in circles
// with their lamps switching, under one camera that sees them all:
// - BM_Frame16AssembledCars: CPU time of a whole frame (game step and drawing), draw calls, instances
//   and triangles; the budget is 150 draw calls for all 16 cars.
// - BM_Step16AssembledCars: the same frame headless (no drawing): what the cars cost the game step.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/BenchWindow.h"
#include "engine/core/Engine.h"
#include "engine/core/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"
#include "game/cars/Car.h"
#include "game/cars/CarShowroom.h"
#include "game/cars/Factory.h"

namespace {

struct Fleet {
    std::shared_ptr<engine::Node> root;
    std::vector<engine::CarController*> cars;
};

Fleet Build() {
    Fleet f;
    auto model = game::Factory::Cars::CreatBaseModel(0);
    auto stage = game::CarShowroom::Build(*model);
    f.root = stage.root;
    engine::Destroy(&stage.car->GetNode());
    stage.camera->GetTransform().SetPositionAndRotation(
        {0, 28, -42}, glm::quatLookAtLH(glm::normalize(glm::vec3(0, -0.55f, 1)), {0, 1, 0}));
    stage.camera->SetFieldOfViewDegrees(50.0f);
    const int count = static_cast<int>(game::Factory::Cars::GetAll().size());
    for (int i = 0; i < 16; ++i) {
        auto m = game::Factory::Cars::CreatBaseModel(i % count);
        m->customization.bodyMaterialId = std::uint8_t(i % 2 ? 30 + i % 4 : 20 + i % 4);
        m->customization.wheelId = std::uint8_t(i % 6);
        m->customization.vinylId = std::uint8_t(i % 8);
        m->customization.vinylColorId = std::uint8_t(i % 12);
        game::Car* car = game::Factory::Cars::Create(*m, f.root.get());
        car->GetTransform().SetPosition({float(i % 4) * 9.0f - 13.5f, 0.2f, float(i / 4) * 10.0f - 5.0f});
        auto* c = static_cast<engine::CarController*>(car->Controller());
        c->SetCanControl(true);
        f.cars.push_back(c);
    }
    return f;
}

void Drive(Fleet& f, int frame) {
    for (std::size_t i = 0; i < f.cars.size(); ++i) {
        auto* c = f.cars[i];
        c->SetThrottle(0.4f);
        c->SetSteer(0.8f);
        c->SetBrake((frame / 30 + int(i)) % 3 == 0 ? 0.5f : 0.0f);
        c->SetHeadLight(i % 2 == 0);
    }
}

void BM_Frame16AssembledCars(benchmark::State& state) {
    if (!dorvek::bench::OpenWindow(state)) return;
    engine::SetRedrawEveryFrame(true);
    {
        Fleet f = Build();
        int frame = 0;
        for (; frame < 60; ++frame) {
            Drive(f, frame);
            engine::Engine::Step(1.0f / 60.0f);
        }
        std::size_t maxCalls = 0;
        for (auto _ : state) {
            Drive(f, frame++);
            engine::Engine::Step(1.0f / 60.0f);
            maxCalls = std::max(maxCalls, engine::LastRenderStats().drawCalls);
        }
        const engine::RenderStats stats = engine::LastRenderStats();
        state.counters["draw_calls"] = double(stats.drawCalls);
        state.counters["draw_calls_max"] = double(maxCalls);
        state.counters["mesh_instances"] = double(stats.meshInstances);
        state.counters["triangles"] = double(stats.triangles);
    }
    engine::SetRedrawEveryFrame(false);
    engine::Engine::Reset();
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
}
BENCHMARK(BM_Frame16AssembledCars)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_Step16AssembledCars(benchmark::State& state) {
    engine::Engine::Reset();
    {
        Fleet f = Build();
        int frame = 0;
        for (; frame < 60; ++frame) {
            Drive(f, frame);
            engine::Engine::Step(1.0f / 60.0f);
        }
        for (auto _ : state) {
            Drive(f, frame++);
            engine::Engine::Step(1.0f / 60.0f);
        }
    }
    engine::Engine::Reset();
}
BENCHMARK(BM_Step16AssembledCars)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
