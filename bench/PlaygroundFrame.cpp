// The playground with 16 driven cars: the real scene (map, colliders, mission objects, mission clock),
// 16 assembled cars each driven by the autopilot along a road, and the playing screen's HUD.
// - BM_PlaygroundStep16Cars: headless CPU time of one frame (physics, missions, autopilots, HUD
//   layout); the target is 4 ms.
// - BM_PlaygroundFrame16Cars/quality:N (under xvfb-run): the same frame drawn from the chase camera of
//   the local car at each quality level (1 medium, 2 high, 3 ultra); the time is the whole frame's,
//   drawing included. Reports the draw calls and triangles of the frame, the pixels the scene was drawn
//   at, and the worst of a tour of every mission area with all 16 cars in view. Budgets in any view, the
//   shadow pass included: 150 draw calls and 300 000 triangles at every level; the main thread's CPU
//   time per drawn frame (the game plus the driver's submission, without a software rasteriser's
//   worker threads) within 4 ms. Both runs also count the
//   main thread's heap allocations per frame and the share of frames that allocate at all, over a fixed
//   run of frames after the warm-up (so the figure does not depend on how many iterations the timing
//   takes): a steady frame allocates nothing, only events do (a panel torn off in a crash gets its own
//   body and joint; the connectivity probe's request, sent every second while offline, is network
//   work): frames in which a car lost a panel or an HTTP request started or ended are counted apart,
//   and of the others at most 1 % may allocate. A run that
//   misses a budget (4 ms, the draw calls, the triangles, the allocating frames) fails.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchWindow.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Platform.h"
#include "engine/core/Settings.h"
#include "engine/net/HttpTransfer.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/ChaseCamera.h"
#include "game/cars/Car.h"
#include "game/cars/Factory.h"
#include "game/gameplay/AutopilotPlans.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/PlaygroundCars.h"
#include "game/gameplay/PlaygroundRoutes.h"
#include "game/gameplay/SpawnPoint.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"
#include "game/settings/QualityLevel.h"
#include "tests/game/gameplay/PlaySessionFakes.h"
#include "tests/support/AllocationCounter.h"

namespace {

struct Session {
    std::unique_ptr<game::PlaySession> session;
    std::shared_ptr<engine::Node> scene, hud;
    std::vector<engine::CarController*> cars;
};

// Every car at the start of one of the roads, its autopilot driving it.
void OnTheRoads(Session& s) {
    const char* roads[] = {"Speedroad", "SpeedroadReverse", "Skyroad", "SkyroadRevese",
                           "Offroad",   "OffroadCylinder",  "Bigloop"};
    for (std::size_t i = 0; i < s.cars.size(); ++i) {
        const auto* road = game::PlaygroundRoutes::Get().Road(roads[i % 7]);
        const glm::vec3 start = (*road)[i / 7 * 2];
        s.cars[i]->Transport(start + glm::vec3(0, 0.5f, 0), glm::quat(1, 0, 0, 0));
        game::AutopilotPlans::Road(*s.cars[i], roads[i % 7]);
    }
}

std::unique_ptr<Session> Build() {
    auto s = std::make_unique<Session>();
    game::PlayInfo::ResetForTests();
    game::GameMissionLogic::ResetForTests();
    s->session = std::make_unique<game::PlaySession>();
    s->session->SetRoomChannel(std::make_unique<game::test::FakeRoom>());
    s->scene = engine::Instantiate("Scenes/Playground");
    auto* playground = game::Playground::instance();
    // The local player and 15 others, each in an assembled car of the line-up.
    const int count = static_cast<int>(game::Factory::Cars::GetAll().size());
    for (int i = 0; i < 16; ++i) {
        auto player = i == 0 ? game::PlayInfo::player : std::make_shared<game::Player>();
        if (i > 0) game::PlayInfo::players.push_back(player);
        auto model = game::Factory::Cars::CreatBaseModel(i % count);
        game::Car* car = game::Factory::Cars::Create(*model, playground->carsParent.Get());
        game::PlaygroundCars::Adopt(player, car->GetNode());
        auto* c = static_cast<engine::CarController*>(car->Controller());
        c->SetCanControl(true);
        s->cars.push_back(c);
    }
    playground->Load();
    OnTheRoads(*s);
    // The HUD on its own canvas, as the playing screen shows it.
    s->hud = engine::Node::Create("Canvas");
    auto* canvas = s->hud->AddComponent<engine::Canvas>();
    canvas->SetReferenceResolution({1280, 720});
    engine::Instantiate("States/State_Playing", s->hud.get());
    return s;
}

// Long enough for first uses to have happened (every material drawn once, the glyphs made, the cars
// spread along their roads), so what follows is the steady play.
void Warm(int frames) {
    for (int i = 0; i < frames; ++i) engine::Engine::Step(1.0f / 60.0f);
}

constexpr std::size_t kMaxDrawCalls = 150, kMaxTriangles = 300000;
constexpr double kMaxFrameMs = 4.0, kMaxAllocatingFrames = 0.01;

// Heap allocations per frame. A frame in which a crash tore a panel off a car (its parts changed) is
// an event: the panel becomes a body of its own, which allocates. So is one in which an HTTP request
// starts or ends (the request and its reply are the network's). Such frames are counted apart.
struct AllocationTally {
    long long last = dorvek::test::allocationCount, total = 0, frames = 0, allocating = 0, events = 0;
    void Frame(bool event) {
        const long long made = dorvek::test::allocationCount - last;
        last = dorvek::test::allocationCount;
        if (event) {
            ++events;
            return;
        }
        total += made;
        allocating += made > 0 ? 1 : 0;
        ++frames;
    }
    double PerFrame() const { return double(total) / double(std::max(1LL, frames)); }
    double AllocatingShare() const { return double(allocating) / double(std::max(1LL, frames)); }
    void Report(benchmark::State& state) const {
        state.counters["allocs_per_frame"] = PerFrame();
        state.counters["allocating_frames"] = AllocatingShare();
        state.counters["event_frames"] = double(events);
    }
};

// The allocations of `frames` frames of the running scene.
AllocationTally Steady(const Session& s, int frames) {
    auto parts = [&s] {
        std::uint64_t sum = 0;
        for (engine::CarController* c : s.cars)
            if (auto* car = c->GetNode().GetComponent<game::Car>()) sum += car->PartsVersion();
        return sum;
    };
    AllocationTally allocs;
    for (int i = 0; i < frames; ++i) {
        const std::uint64_t before = parts();
        const int requests = engine::HttpTransfer::ActiveCount();
        engine::Engine::Step(1.0f / 60.0f);
        allocs.Frame(parts() != before || engine::HttpTransfer::ActiveCount() != requests);
    }
    return allocs;
}

// CPU time of the calling thread: the game's and the driver's work on the main thread, without the
// software rasteriser's own threads.
double MainThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Fails the run with every budget it missed.
void Check(benchmark::State& state, std::size_t calls, std::size_t triangles, const AllocationTally& allocs,
           const std::string& detail = {}, double mainThreadMs = 0.0) {
    std::string missed;
    if (mainThreadMs > kMaxFrameMs)
        missed += " " + std::to_string(mainThreadMs) + " ms of main-thread CPU a frame;";
    if (calls > kMaxDrawCalls) missed += " " + std::to_string(calls) + " draw calls;";
    if (triangles > kMaxTriangles) missed += " " + std::to_string(triangles) + " triangles;";
    if (allocs.AllocatingShare() > kMaxAllocatingFrames)
        missed += " " + std::to_string(allocs.AllocatingShare() * 100.0) + " % of frames allocate;";
    if (!missed.empty()) state.SkipWithError(("over budget:" + missed + detail).c_str());
}

void BM_PlaygroundStep16Cars(benchmark::State& state) {
    engine::Engine::Reset();
    {
        auto s = Build();
        Warm(600);
        const AllocationTally allocs = Steady(*s, 1200);
        double seconds = 0.0;
        long long frames = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            engine::Engine::Step(1.0f / 60.0f);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++frames;
        }
        const double ms = seconds * 1000.0 / double(std::max(1LL, frames));
        allocs.Report(state);
        state.counters["ms_per_frame"] = ms;
        Check(state, 0, 0, allocs);
        if (ms > kMaxFrameMs) state.SkipWithError("over the 4 ms budget of a frame's CPU time");
    }
    engine::Engine::Reset();
}
BENCHMARK(BM_PlaygroundStep16Cars)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_PlaygroundFrame16Cars(benchmark::State& state) {
    if (!dorvek::bench::OpenWindow(state)) return;
    engine::SetRedrawEveryFrame(true);
    game::QualityLevel::Set(int(state.range(0)));
    {
        auto s = Build();
        Warm(360);
        // The tour, first (so every area has been drawn once before the steady frames are counted): the
        // local car (and the chase camera behind it) at every spawn point, where the other 15 cars are
        // brought too, so each area is seen with all 16 cars in view.
        std::size_t tourCalls = 0, tourTriangles = 0;
        std::string worst, worstTriangles;
        for (game::SpawnPoint* spawn : game::SpawnPoint::all()) {
            const glm::vec3 p = spawn->GetTransform().Position();
            const glm::quat r = spawn->GetTransform().Rotation();
            for (std::size_t i = 0; i < s->cars.size(); ++i) {
                const glm::vec3 offset =
                    r * glm::vec3(float(i % 4) * 4.0f - 6.0f, 0.0f, 8.0f + float(i / 4) * 7.0f);
                s->cars[i]->Transport(i == 0 ? p : p + offset, r);
            }
            for (int f = 0; f < 20; ++f) engine::Engine::Step(1.0f / 60.0f);
            if (engine::LastRenderStats().drawCalls > tourCalls)
                worst = spawn->GetNode().Name() + ": " + std::to_string(engine::LastRenderStats().drawCalls) +
                        " draw calls, " + std::to_string(engine::LastRenderStats().shadowDrawCalls) +
                        " of the shadow map, " + std::to_string(engine::LastRenderStats().uiDrawCalls) +
                        " of the UI";
            if (engine::LastRenderStats().triangles > tourTriangles)
                worstTriangles = spawn->GetNode().Name() + ": " +
                                 std::to_string(engine::LastRenderStats().triangles) + " triangles";
            tourCalls = std::max(tourCalls, engine::LastRenderStats().drawCalls);
            tourTriangles = std::max(tourTriangles, engine::LastRenderStats().triangles);
        }
        state.counters["tour_draw_calls_max"] = double(tourCalls);
        state.counters["tour_triangles_max"] = double(tourTriangles);
        // Back on the roads for the steady frames.
        OnTheRoads(*s);
        Warm(240);
        std::size_t calls = 0, triangles = 0;
        const AllocationTally allocs = Steady(*s, 180);
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = MainThreadSeconds();
        long long frames = 0;
        for (auto _ : state) {
            ++frames;
            engine::Engine::Step(1.0f / 60.0f);
            calls = std::max(calls, engine::LastRenderStats().drawCalls);
            triangles = std::max(triangles, engine::LastRenderStats().triangles);
        }
        allocs.Report(state);
        state.counters["draw_calls_max"] = double(calls);
        state.counters["triangles_max"] = double(triangles);
        const engine::RenderStats last = engine::LastRenderStats();
        state.counters["scene_pixels"] = double(last.sceneWidth) * double(last.sceneHeight);
        // Also in a failure's message, which is all a failed run prints: what a frame costs at this level.
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
            double(std::max(1LL, frames));
        state.counters["ms_per_frame"] = ms;
        const double mainMs = (MainThreadSeconds() - cpu0) * 1000.0 / double(std::max(1LL, frames));
        state.counters["main_thread_ms"] = mainMs;
        Check(state, std::max(calls, tourCalls), std::max(triangles, tourTriangles), allocs,
              " (worst at " + worst + "; at " + worstTriangles + "; " + std::to_string(ms) + " ms a frame, " +
                  std::to_string(mainMs) + " ms of it on the main thread, at " +
                  std::to_string(last.sceneWidth) + "x" + std::to_string(last.sceneHeight) + ")",
              mainMs);
    }
    engine::SetRedrawEveryFrame(false);
    engine::Engine::Reset();
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
}
BENCHMARK(BM_PlaygroundFrame16Cars)
    ->ArgName("quality")
    ->Arg(game::QualityLevel::kMedium)
    ->Arg(game::QualityLevel::kHigh)
    ->Arg(game::QualityLevel::kUltra)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    // The quality levels are stored settings, and the game saves the store as it runs: keep them out
    // of the player's own data folder, in one of ours that goes when the run ends.
    std::filesystem::path own;
    if (!std::getenv("DORVEK_DATA_DIR")) {
        own = std::filesystem::temp_directory_path() / ("dorvek-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(own);
        ::setenv("DORVEK_DATA_DIR", own.c_str(), 1);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!own.empty()) {
        engine::Settings::Reload();  // nothing left to write at exit into the removed folder
        std::error_code ec;
        std::filesystem::remove_all(own, ec);
    }
    return 0;
}
