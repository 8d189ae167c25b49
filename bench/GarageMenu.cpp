// The main menu over the garage: the showroom scene with the starter car on its stand, the main state
// shown over it, the camera on its main viewpoint. Targets: at most 2 ms of CPU per frame for the
// game's own work (scene update, camera blend, menu refresh, UI layout and batching) and at most 60
// draw calls for the whole picture.
// - BM_MainMenuOverGarage: headless frames (no GL), CPU time per frame plus the menu's UI batch.
// - BM_MainMenuOverGarageDrawn: the same in a window (run under Xvfb); reports the draw calls, mesh
//   instances and triangles of a drawn frame. Its time includes software rasterisation on Xvfb, so only
//   the counts are the figure.
// - BM_IdleMainMenuOverGarage: the same picture left alone for three seconds of the real frame loop with
//   its pacing (the menus' frame rate) in a 1280x720 window, reporting the share of one core the
//   process uses; fails above 1.5 cores. Arg 0 draws every frame; arg 1 keeps unchanged frames on
//   screen, as the game does.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/BenchWindow.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiBatch.h"
#include "engine/ui/UiSystem.h"
#include "framework/GameManager.h"
#include "framework/localization/LocalKit.h"
#include "game/cars/CarAssembly.h"
#include "game/cars/Factory.h"
#include "game/garage/Garage.h"
#include "game/profile/Profile.h"
#include "game/profile/PurchaseLogic.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"

namespace {

struct GarageMenu {
    std::unique_ptr<game::PlaySession> session;
    std::shared_ptr<engine::Node> garage, canvas;

    bool Build(float width, float height) {
        engine::Input::SetScreenSize({width, height});
        Dorvek::Localization::LocalKit::OnRuntimeInitialize();
        Dorvek::Localization::LocalKit::SetLanguageIndex(0, true);
        Dorvek::GameManager::ResetForTests();
        game::PlayInfo::ResetForTests();
        game::Profile::ResetForTests();
        session = std::make_unique<game::PlaySession>();
        session->SetCarAssembly(std::make_unique<game::CarAssembly>());
        garage = engine::Instantiate("Scenes/Garage");
        canvas = engine::Node::Create("GameCanvas");
        Dorvek::GameManager::SetCanvas(canvas->AddComponent<engine::Canvas>());
        if (!garage || !game::Garage::instance) return false;
        game::PurchaseLogic::UnlockCar(game::Factory::Cars::CreatBaseModel(0));
        game::Profile::EarnMoney(2000, "bench", "0");
        game::Garage::instance->Load();
        if (!Dorvek::GameManager::OpenState("State_Main", false)) return false;
        engine::Engine::Advance(3.0, 1.0f / 60.0f);  // car built, panels shown, camera settled
        return game::Garage::LocalCar() != nullptr;
    }
    void Clear() {
        Dorvek::GameManager::ResetForTests();
        garage.reset();
        canvas.reset();
        engine::Engine::Reset();
        session.reset();
        game::Profile::ResetForTests();
        game::PlayInfo::ResetForTests();
    }
};

void BM_MainMenuOverGarage(benchmark::State& state) {
    engine::Engine::Reset();
    GarageMenu scene;
    if (!scene.Build(float(state.range(0)), float(state.range(1)))) {
        state.SkipWithError("the garage or the main menu did not build");
        return;
    }
    engine::UiBatch batch;
    for (auto _ : state) {
        engine::Engine::Step(1.0f / 60.0f);
        engine::UiSystem::Build(batch);
        benchmark::DoNotOptimize(batch.Vertices().data());
    }
    state.counters["ui_draw_calls"] = double(batch.DrawCalls());
    scene.Clear();
}
BENCHMARK(BM_MainMenuOverGarage)->Args({1280, 720})->Args({720, 1280})->Unit(benchmark::kMicrosecond);

void BM_MainMenuOverGarageDrawn(benchmark::State& state) {
    if (!dorvek::bench::OpenWindow(state)) return;
    engine::SetRedrawEveryFrame(true);
    GarageMenu scene;
    if (!scene.Build(1280, 720)) {
        state.SkipWithError("the garage or the main menu did not build");
    } else {
        for (auto _ : state) engine::Engine::Step(1.0f / 60.0f);
        const engine::RenderStats stats = engine::LastRenderStats();
        state.counters["draw_calls"] = double(stats.drawCalls);
        state.counters["ui_draw_calls"] = double(stats.uiDrawCalls);
        state.counters["mesh_instances"] = double(stats.meshInstances);
        state.counters["triangles"] = double(stats.triangles);
    }
    scene.Clear();
    engine::SetRedrawEveryFrame(false);
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
}
BENCHMARK(BM_MainMenuOverGarageDrawn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void BM_IdleMainMenuOverGarage(benchmark::State& state) {
    if (!dorvek::bench::OpenWindow(state)) return;
    GarageMenu scene;
    if (!scene.Build(1280, 720)) {
        state.SkipWithError("the garage or the main menu did not build");
    } else {
        engine::SetRedrawEveryFrame(state.range(0) == 0);
        engine::Time::SetTargetFrameRate(engine::GraphicsSettings::MenuFrameRate());
        for (auto _ : state) {
            using clock = std::chrono::steady_clock;
            const auto start = clock::now(), end = start + std::chrono::seconds(3);
            const double cpu0 = ProcessCpuSeconds();
            const std::size_t drawn0 = engine::LastRenderStats().framesDrawn;
            auto last = start;
            long long frames = 0;
            while (clock::now() < end) {
                const auto now = clock::now();
                engine::Engine::Step(std::chrono::duration<float>(now - last).count());
                last = now;
                engine::Engine::GetPlatform()->WaitForNextFrame(0.0, engine::Time::TargetFrameRate());
                ++frames;
            }
            const double wall = std::chrono::duration<double>(clock::now() - start).count();
            const double cores = (ProcessCpuSeconds() - cpu0) / wall;
            state.counters["cpu_cores"] = cores;
            state.counters["fps"] = double(frames) / wall;
            state.counters["frames_drawn"] = double(engine::LastRenderStats().framesDrawn - drawn0);
            if (state.range(0) == 1 && cores > 1.5)
                state.SkipWithError(("the idle menu keeps over 1.5 cores busy: " + std::to_string(cores) +
                                     " cores, " +
                                     std::to_string(engine::LastRenderStats().framesDrawn - drawn0) + " of " +
                                     std::to_string(frames) + " frames drawn")
                                        .c_str());
        }
        engine::SetRedrawEveryFrame(false);
    }
    scene.Clear();
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
}
BENCHMARK(BM_IdleMainMenuOverGarage)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
