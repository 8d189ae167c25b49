// The renderer on the real platform (run under Xvfb: xvfb-run -a -s "-screen 0 1280x720x24"):
// - BM_RenderFrame16Cars: 16 car-sized models (a body of about 3000 triangles in three submeshes, paint,
//   glass and lamps, plus four wheels sharing one mesh) moving every frame under a chase camera, with a
//   HUD canvas of texts and the sun's shadow map. Reports CPU time and heap allocations per whole frame
//   (the frame loop, UI and drawing; fails unless 0 in steady state), draw calls and instances.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "bench/BenchWindow.h"
#include "engine/core/Engine.h"
#include "engine/core/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/AllocationCounter.h"

namespace {

// Engine::Reset comes first, while the platform is still installed and running. The platform
// pointer is cleared last because Shutdown is reached through it.
void CloseWindow() {
    engine::Engine::Reset();
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
}

// A car-sized body: a stretched sphere split into paint (lower rings), glass (a band) and lamps.
std::shared_ptr<engine::Mesh> CarBody() {
    // The scaling below turns the unit-diameter sphere into a body 2.0 wide, 1.3 high and 4.4
    // long.
    auto m = engine::Mesh::Sphere(0.5f, 48, 32);
    for (auto& p : m->positions) p *= glm::vec3(2.0f, 1.3f, 4.4f);
    const auto tris = std::uint32_t(m->indices.size() / 3);
    // Glass takes three tenths of the triangles, lamps a twentieth, and paint the rest including
    // what the integer divisions drop. With 3000 triangles that is 900, 150 and 1950, so the index
    // ranges (start, count) are (0, 5850), (5850, 2700) and (8550, 450): contiguous, without
    // overlap, covering the whole index buffer.
    const std::uint32_t glass = tris * 3 / 10, lamps = tris / 20;
    m->subMeshes = {{0, (tris - glass - lamps) * 3},
                    {(tris - glass - lamps) * 3, glass * 3},
                    {(tris - lamps) * 3, lamps * 3}};
    m->MarkChanged();
    return m;
}

void BM_RenderFrame16Cars(benchmark::State& state) {
    // Nothing has been built yet at this point, so a failed opening returns without CloseWindow.
    if (!dorvek::bench::OpenWindow(state)) return;
    {
        // The inner block makes the local handles to nodes, meshes and materials go out of scope
        // before CloseWindow shuts the platform down.
        auto camNode = engine::Node::Create("Camera");
        camNode->AddComponent<engine::Camera>()->SetBackgroundColor({0.4f, 0.6f, 0.9f, 1});
        camNode->GetTransform().SetPosition({0, 12, -30});
        camNode->GetTransform().LookAt({0, 0, 0});
        engine::Node::Create("Sun")->AddComponent<engine::Light>();
        auto ground = engine::Node::Create("Ground");
        auto* gr = ground->AddComponent<engine::MeshRenderer>();
        gr->SetMesh(engine::Mesh::Plane({200, 200}));
        gr->SetMaterial(std::make_shared<engine::Material>("Standard"));

        // The meshes and the glass, lamp and tyre materials are shared by all the cars; only the
        // paint is created per car.
        auto body = CarBody();
        auto wheel = engine::Mesh::Cylinder(0.35f, 0.25f, 24);
        auto glass = std::make_shared<engine::Material>("Transparent");
        glass->SetColor({0.2f, 0.3f, 0.4f, 0.5f});
        auto lamps = std::make_shared<engine::Material>("Unlit");
        lamps->SetColor({1.0f, 0.9f, 0.6f, 1});
        auto tyre = std::make_shared<engine::Material>("Standard");
        tyre->SetColor({0.1f, 0.1f, 0.1f, 1});
        std::vector<std::shared_ptr<engine::Node>> cars;
        for (int i = 0; i < 16; ++i) {
            auto car = engine::Node::Create("Car");
            auto* r = car->AddComponent<engine::MeshRenderer>();
            r->SetMesh(body);
            auto paint = std::make_shared<engine::Material>("CarPaint");
            paint->SetColor("_ColorA", {0.2f + 0.05f * float(i), 0.1f, 0.6f, 1});
            paint->SetColor("_ColorB", {0.1f, 0.1f, 0.2f, 1});
            // The order must match the submeshes from CarBody: paint, glass, lamps.
            r->SetMaterials({paint, glass, lamps});
            for (int w = 0; w < 4; ++w) {
                auto wn = engine::Node::Create("Wheel", car.get());
                auto* wr = wn->AddComponent<engine::MeshRenderer>();
                wr->SetMesh(wheel);
                wr->SetMaterial(tyre);
                // The low bit of w picks the side and w < 2 picks the end: wheel 0 sits at x -0.9,
                // z 1.4 and wheel 3 at x 0.9, z -1.4.
                wn->GetTransform().SetLocalPosition({w % 2 ? 0.9f : -0.9f, -0.5f, w < 2 ? 1.4f : -1.4f});
                wn->GetTransform().SetLocalEulerDegrees({0, 0, 90});
            }
            // A grid of four by four, filled along x first; i / 4 must stay an integer division to
            // give the row. Car 6 lands at x 2.5, z -3.
            car->GetTransform().SetPosition({float(i % 4) * 5.0f - 7.5f, 0.7f, float(i / 4) * 7.0f - 10.0f});
            cars.push_back(car);
        }
        auto canvasNode = engine::Node::Create("Hud");
        canvasNode->AddComponent<engine::Canvas>();
        for (int i = 0; i < 6; ++i) {
            auto label = engine::Node::Create("Label", canvasNode.get());
            auto* rt = label->AddComponent<engine::RectTransform>();
            rt->SetAnchors({0, 1}, {0, 1});
            rt->SetPivot({0, 1});
            // Offsets are negative because the anchor is the top edge; the 40 step equals the
            // label height, so the lines stack without overlapping.
            rt->SetAnchoredPosition({20, -20.0f - 40.0f * float(i)});
            rt->SetSizeDelta({400, 40});
            label->AddComponent<engine::Text>()->SetText("Lap 2/3  Pos 4  120 km/h");
        }
        engine::SetRedrawEveryFrame(true);
        float t = 0.0f;
        // Cars turn on the spot at 30 degrees a second, each 20 degrees ahead of the previous one.
        // The clock t runs on from the warm-up into the measured frames.
        auto move = [&] {
            t += 1.0f / 60.0f;
            for (std::size_t i = 0; i < cars.size(); ++i)
                cars[i]->GetTransform().SetLocalEulerDegrees({0, t * 30.0f + float(i) * 20.0f, 0});
        };
        for (int i = 0; i < 30; ++i) {  // warm up: uploads, programs, buffers sized
            move();
            engine::Engine::Step(1.0f / 60.0f);
        }
        long long allocs = 0, frames = 0;
        for (auto _ : state) {
            move();
            // Read after move(), so the count covers the engine's step alone, whereas the measured
            // time includes both.
            const long long before = dorvek::test::allocationCount;
            engine::Engine::Step(1.0f / 60.0f);  // the whole frame, drawing included
            allocs += dorvek::test::allocationCount - before;
            ++frames;
        }
        // A single allocation in any measured frame is enough to fail. There is no return here, so
        // the redraw switch is still restored and the window closed.
        if (allocs > 0) state.SkipWithError("a steady frame allocates");
        const engine::RenderStats stats = engine::LastRenderStats();
        state.counters["allocs_per_frame"] = double(allocs) / double(frames);
        state.counters["draw_calls"] = double(stats.drawCalls);
        state.counters["mesh_instances"] = double(stats.meshInstances);
        state.counters["triangles"] = double(stats.triangles);
        state.counters["shadow_draw_calls"] = double(stats.shadowDrawCalls);
        engine::SetRedrawEveryFrame(false);
    }
    CloseWindow();
}
// The library may call the function several times while it looks for an iteration count that fills
// three seconds; each call builds its own scene and warms up again.
BENCHMARK(BM_RenderFrame16Cars)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
