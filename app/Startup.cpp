/*
 * Takes the parsed options through one whole run of the game: engine start-up, a window if wanted,
 * the load phases, the frames and the teardown. A drive test branches off early and returns its
 * own result. Scripts and the quit timer are set going before the frame loop and do their work
 * while it runs. The timer and the signal handler both end a run through the device's quit
 * request, so the teardown after the loop is shared.
 */
#include "app/Startup.h"

#include "app/QuitSignals.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Device.h"
#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/scene/World.h"
#include "framework/LoadPhases.h"
#include "framework/console/SceneTree.h"
#include "framework/console/ScriptRunner.h"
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
    // Reached whether or not the save worked, so a failed screenshot cannot keep the game running.
    engine::Device::Quit();
}

// The script of --exec or --exec-file; false (after saying why) when the file cannot be read.
bool LoadScript(const Options& options, std::vector<Dorvek::ScriptRunner::Line>& lines) {
    // Inline text wins: when both options are given, the file is never opened.
    if (!options.exec.empty()) {
        lines = Dorvek::ScriptRunner::Parse(options.exec);
        return true;
    }
    // No script at all is a success that leaves the lines empty.
    if (options.execFile.empty()) return true;
    auto text = engine::Files::Read(options.execFile);
    if (!text) {
        engine::Log::Error("[App] the script file " + options.execFile + " cannot be read");
        return false;
    }
    lines = Dorvek::ScriptRunner::ParseFile(*text);
    return true;
}

}  // namespace

int Run(const Options& options) {
    // Before the window: the platform's library then leaves our handlers in place.
    InstallQuitSignals();
    engine::Device::SetApplicationIdentity("ir.dorvek.cargame", "Dorvek");
    engine::Engine::Init();
    // Only one load phase runs here; window, script, frame count and quit timer options have no
    // effect on this path.
    if (options.driveTest) {
        if (!options.headless) engine::Log::Warning("[App] the drive test runs headless");
        Dorvek::LoadPhases::Run(Dorvek::LoadPhase::AfterCodeLoaded);  // identity and tables
        return game::RunDriveTest();
    }
    if (!options.headless) {
        engine::DesktopOptions desktop;
        desktop.width = options.width;
        desktop.height = options.height;
        // Either source is enough, so the command line can turn GLES on but cannot overrule a
        // setting that asks for it.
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
    std::vector<Dorvek::ScriptRunner::Line> script;
    // Read before the load phases, so an unreadable file ends the run before the first scene is
    // loaded.
    if (!LoadScript(options, script)) return Dorvek::ScriptRunner::kFailureExitCode;
    // Judged by the options, not by the parsed lines: a script file that yields no lines still
    // starts the runner.
    const bool scripted = !options.exec.empty() || !options.execFile.empty();
    Dorvek::LoadPhases::RunAll(LoadFirstScene);
    if (scripted) {
        Dorvek::ScriptRunner::Options run;
        run.quitWhenDone = options.headless;
        Dorvek::ScriptRunner::Start(std::move(script), run);
    }
    // Started after the load phases return, so their time does not count towards the delay. A
    // value of 0 still counts as set.
    if (options.quitAfterSeconds)
        engine::Tasks::Run(QuitAfter(*options.quitAfterSeconds, options.screenshot), "quit timer");

    const float dt = 1.0f / 60.0f;
    // Each step advances the same 1/60 s whatever the real time taken: 120 frames make 2 s of game
    // time. The quit request is checked before every step, so a signal or the timer can end the
    // count early.
    if (options.frames > 0) {
        for (long long i = 0; i < options.frames && !engine::Device::QuitRequested(); ++i)
            engine::Engine::Step(dt);
    } else {
        engine::Engine::Run();
    }
    if (const int sig = QuitSignal())
        engine::Log::Info(std::string("[App] ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT") +
                          " asked the game to quit");
    // Printed before the engine is reset, while the scene is still there to list.
    if (options.dumpTree) std::fputs(Dorvek::SceneTreeText().c_str(), stdout);
    engine::Engine::ApplicationQuit();
    engine::Engine::Reset();
    if (auto* platform = engine::Engine::GetPlatform()) platform->Shutdown();
    engine::Engine::SetPlatform(nullptr);
    return Dorvek::ScriptRunner::ExitCode();
}

}  // namespace app
