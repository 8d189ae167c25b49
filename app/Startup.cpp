#include "app/Startup.h"

#include "engine/assets/Template.h"
#include "engine/core/Device.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"
#include "framework/LoadPhases.h"

namespace app {
namespace {

// The first scene: the Game object, the main canvas and the camera, from its template.
void LoadFirstScene() {
    engine::World::LoadScene("Main");
    if (!engine::Instantiate("Scenes/Main")) engine::Log::Error("[App] the first scene (Scenes/Main) is missing");
}

engine::Task<> QuitAfter(double seconds) {
    co_await engine::WaitRealtime(seconds);
    engine::Device::Quit();
}

}  // namespace

int Run(const Options& options) {
    engine::Device::SetApplicationIdentity("ir.dorvek.cargame", "Dorvek");
    engine::Engine::Init();
    if (!options.headless) {
        engine::Log::Error("[App] this build has no window yet; run with --headless");
        return 1;
    }
    Dorvek::LoadPhases::RunAll(LoadFirstScene);
    if (options.quitAfterSeconds) engine::Tasks::Run(QuitAfter(*options.quitAfterSeconds), "quit timer");

    const float dt = 1.0f / 60.0f;
    if (options.frames > 0) {
        for (long long i = 0; i < options.frames && !engine::Device::QuitRequested(); ++i) engine::Engine::Step(dt);
    } else {
        engine::Engine::Run();
    }
    engine::Engine::ApplicationQuit();
    engine::Engine::Reset();
    return 0;
}

}  // namespace app
