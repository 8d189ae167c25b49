#include "app/Startup.h"

#include <cstdio>
#include <string>

#include "engine/assets/Template.h"
#include "engine/core/Device.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "framework/LoadPhases.h"
#include "game/cars/DriveTest.h"

namespace app {
namespace {

// The first scene: the Game object, the main canvas and the camera, from its template.
void LoadFirstScene() {
    engine::World::LoadScene("Main");
    if (!engine::Instantiate("Scenes/Main"))
        engine::Log::Error("[App] the first scene (Scenes/Main) is missing");
}

// Waits, then (when asked) saves the frame just drawn, then quits.
engine::Task<> QuitAfter(double seconds, std::string screenshot) {
    co_await engine::WaitRealtime(seconds);
    if (!screenshot.empty()) {
        co_await engine::EndOfFrame();
        if (engine::SaveScreenshot(screenshot)) {
            engine::Log::Info("[App] Screenshot saved to " + screenshot);
        } else {
            engine::Log::Error("[App] Screenshot could not be saved to " + screenshot);
        }
    }
    engine::Device::Quit();
}

void DumpTree(const engine::Node& node, int depth) {
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    line += node.Name();
    if (!node.ActiveSelf()) line += " (inactive)";
    for (const auto& c : node.Components())
        line += " [" + (c->TypeName().empty() ? std::string("?") : c->TypeName()) + "]";
    if (const auto* rect = node.GetComponent<engine::RectTransform>()) {
        const engine::Rect& r = rect->WorldRect();
        char buf[96];
        std::snprintf(buf, sizeof buf, " rect(%.0f,%.0f %.0fx%.0f)", r.x, r.y, r.width, r.height);
        line += buf;
    }
    std::printf("%s\n", line.c_str());
    for (const auto& child : node.Children()) DumpTree(*child, depth + 1);
}

}  // namespace

int Run(const Options& options) {
    engine::Device::SetApplicationIdentity("ir.dorvek.cargame", "Dorvek");
    engine::Engine::Init();
    if (options.driveTest) {
        if (!options.headless) engine::Log::Warning("[App] the drive test runs headless");
        Dorvek::LoadPhases::Run(Dorvek::LoadPhase::AfterCodeLoaded);  // identity and tables
        return game::RunDriveTest();
    }
    if (!options.headless) {
        engine::DesktopOptions desktop;
        desktop.width = options.width;
        desktop.height = options.height;
        desktop.gles = options.gles || engine::GraphicsSettings::UseGles();
        desktop.vsync = engine::GraphicsSettings::Vsync();
        auto platform = engine::CreateDesktopPlatform(desktop);
        if (!platform) {
            engine::Log::Error(
                "[App] no window could be opened (is a display available?); --headless runs without one");
            return 1;
        }
        engine::Engine::SetPlatform(std::move(platform));
    }
    Dorvek::LoadPhases::RunAll(LoadFirstScene);
    if (options.quitAfterSeconds)
        engine::Tasks::Run(QuitAfter(*options.quitAfterSeconds, options.screenshot), "quit timer");

    const float dt = 1.0f / 60.0f;
    if (options.frames > 0) {
        for (long long i = 0; i < options.frames && !engine::Device::QuitRequested(); ++i)
            engine::Engine::Step(dt);
    } else {
        engine::Engine::Run();
    }
    if (options.dumpTree)
        for (const auto& root : engine::World::Roots()) DumpTree(*root, 0);
    engine::Engine::ApplicationQuit();
    engine::Engine::Reset();
    if (auto* platform = engine::Engine::GetPlatform()) platform->Shutdown();
    engine::Engine::SetPlatform(nullptr);
    return 0;
}

}  // namespace app
