// Script commands that pace a session and move between screens: wait, wait-for, state, quit, help.
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "framework/GameManager.h"
#include "framework/console/ConsoleCommands.h"
#include "framework/console/ScreenNodes.h"
#include "framework/console/ScriptCommands.h"
#include "framework/console/ScriptRunner.h"

namespace Dorvek {
namespace {

constexpr double kDefaultWaitForSeconds = 10.0;

engine::Task<> Wait(ScriptCall& call) {
    auto seconds = call.Number(0);
    if (!seconds) co_return;
    if (*seconds < 0) co_return call.Fail("cannot wait a negative time");
    // Real time: a paused game (time scale 0) still lets the script go on.
    co_await engine::WaitRealtime(*seconds);
}
DORVEK_SCRIPT_COMMAND(Wait, "wait", "SECONDS", 1, 1, "waits this many seconds of real time");

engine::Task<> WaitFor(ScriptCall& call) {
    const std::string name = call.Arg(0);
    auto timeout = call.Number(1, kDefaultWaitForSeconds);
    if (!timeout) co_return;
    const double deadline = engine::Time::RealtimeSinceStartup() + *timeout;
    auto there = [name] { return ScreenNodes::ScreenOpen(name) || ScreenNodes::Find(name) != nullptr; };
    co_await engine::WaitUntil(
        [there, deadline] { return there() || engine::Time::RealtimeSinceStartup() >= deadline; });
    if (!there()) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", *timeout);
        call.Fail("\"" + name + "\" did not appear within " + seconds +
                  " s (open: " + ScreenNodes::OpenScreens() + ")");
    }
}
DORVEK_SCRIPT_COMMAND(WaitFor, "wait-for", "STATE_OR_POPUP_NAME [TIMEOUT]", 1, 2,
                      "waits until that state or popup (or node path) is open; fails after TIMEOUT s (10)");

engine::Task<> WaitGone(ScriptCall& call) {
    const std::string name = call.Arg(0);
    auto timeout = call.Number(1, kDefaultWaitForSeconds);
    if (!timeout) co_return;
    const double deadline = engine::Time::RealtimeSinceStartup() + *timeout;
    auto gone = [name] { return !ScreenNodes::ScreenOpen(name) && ScreenNodes::Find(name) == nullptr; };
    co_await engine::WaitUntil(
        [gone, deadline] { return gone() || engine::Time::RealtimeSinceStartup() >= deadline; });
    if (!gone()) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", *timeout);
        call.Fail("\"" + name + "\" is still there after " + seconds +
                  " s (open: " + ScreenNodes::OpenScreens() + ")");
    }
}
DORVEK_SCRIPT_COMMAND(WaitGone, "wait-gone", "STATE_OR_POPUP_NAME [TIMEOUT]", 1, 2,
                      "waits until that state, popup or node path has closed; fails after TIMEOUT s (10)");

engine::Task<> OpenPopup(ScriptCall& call) {
    if (!GameManager::OpenPopup(call.Arg(0)))
        co_return call.Fail("no popup \"" + call.Arg(0) + "\" could be opened (is there a template " +
                            GameManager::StatesPath() + call.Arg(0) + "?)");
    co_await engine::NextFrame();
}
DORVEK_SCRIPT_COMMAND(OpenPopup, "popup", "NAME", 1, 1, "opens a popup by its class name");

engine::Task<> OpenState(ScriptCall& call) {
    if (!GameManager::OpenState(call.Arg(0), false))
        co_return call.Fail("no state \"" + call.Arg(0) + "\" could be opened (is there a template " +
                            GameManager::StatesPath() + call.Arg(0) + "?)");
    co_await engine::NextFrame();
}
DORVEK_SCRIPT_COMMAND(OpenState, "state", "NAME", 1, 1, "opens a state by its class name");

engine::Task<> Quit(ScriptCall& call) {
    auto code = call.Int(0, 0);
    if (!code) co_return;
    ScriptRunner::SetExitCode(*code);
    call.Stop();
    co_return;
}
DORVEK_SCRIPT_COMMAND(Quit, "quit", "[EXIT_CODE]", 0, 1, "ends the session with this exit code (0)");

engine::Task<> Help(ScriptCall& call) {
    engine::Log::Info(ScriptCommands::HelpText() + ConsoleCommands::HelpText());
    co_return;
}
DORVEK_SCRIPT_COMMAND(Help, "help", "", 0, 0, "lists the script and console commands");

}  // namespace
}  // namespace Dorvek
