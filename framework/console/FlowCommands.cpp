// Script commands that pace a session and move between screens: wait, wait-for, state, quit, help.
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "framework/GameManager.h"
#include "framework/console/ConsoleCommands.h"
#include "framework/console/FlowCommands.h"
#include "framework/console/ScreenNodes.h"
#include "framework/console/ScriptCommands.h"
#include "framework/console/ScriptRunner.h"

namespace Dorvek {

std::function<bool(const std::string&)>& FlowCommands::LeaveFor() {
    static std::function<bool(const std::string&)> leaveFor;
    return leaveFor;
}

namespace {

// The help texts of wait-for and wait-gone repeat this value as "(10)"; change them together.
constexpr double kDefaultWaitForSeconds = 10.0;

engine::Task<> Wait(ScriptCall& call) {
    auto seconds = call.Number(0);
    // Number has already failed the call when the word is no number, so a bare return is enough.
    if (!seconds) co_return;
    if (*seconds < 0) co_return call.Fail("cannot wait a negative time");
    // Real time: a paused game (time scale 0) still lets the script go on.
    co_await engine::WaitRealtime(*seconds);
}
DORVEK_SCRIPT_COMMAND(Wait, "wait", "SECONDS", 1, 1, "waits this many seconds of real time");

// Screen names are tried first, then node paths; a node counts only while it is active.
bool Open(const std::string& name) {
    return ScreenNodes::ScreenOpen(name) || ScreenNodes::Find(name) != nullptr;
}

// Waits until the state, popup or node path is open (`open`) or has closed; fails after the timeout
// (the call's second argument) saying what is open instead.
engine::Task<> WaitUntilOpen(ScriptCall& call, bool open) {
    const std::string name = call.Arg(0);
    auto timeout = call.Number(1, kDefaultWaitForSeconds);
    if (!timeout) co_return;
    // Measured in real time, so the timeout also runs out while the game is paused. A negative
    // timeout is already past and leaves just an immediate check.
    const double deadline = engine::Time::RealtimeSinceStartup() + *timeout;
    // The lambda refers to locals and parameters that live in the coroutine frame, so they outlast
    // the suspension.
    co_await engine::WaitUntil(
        [&] { return Open(name) == open || engine::Time::RealtimeSinceStartup() >= deadline; });
    // The wait also ends at the deadline, so the state is checked again; a screen that appears
    // just then still counts as success.
    if (Open(name) != open) {
        char seconds[32];
        // %g keeps the message short: 10.0 prints as "10" and 0.5 as "0.5".
        std::snprintf(seconds, sizeof seconds, "%g", *timeout);
        call.Fail("\"" + name + (open ? "\" did not appear within " : "\" is still there after ") + seconds +
                  " s (open: " + ScreenNodes::OpenScreens() + ")");
    }
}

engine::Task<> WaitFor(ScriptCall& call) {
    // The same call is passed down, so a failure recorded there is the command's own failure.
    co_await WaitUntilOpen(call, true);
}
DORVEK_SCRIPT_COMMAND(WaitFor, "wait-for", "STATE_OR_POPUP_NAME [TIMEOUT]", 1, 2,
                      "waits until that state or popup (or node path) is open; fails after TIMEOUT s (10)");

engine::Task<> WaitGone(ScriptCall& call) {
    co_await WaitUntilOpen(call, false);
}
DORVEK_SCRIPT_COMMAND(WaitGone, "wait-gone", "STATE_OR_POPUP_NAME [TIMEOUT]", 1, 2,
                      "waits until that state, popup or node path has closed; fails after TIMEOUT s (10)");

engine::Task<> OpenPopup(ScriptCall& call) {
    if (!GameManager::OpenPopup(call.Arg(0)))
        co_return call.Fail("no popup \"" + call.Arg(0) + "\" could be opened (is there a template " +
                            GameManager::StatesPath() + call.Arg(0) + "?)");
    // Ends the command a frame later, so the script's next one does not run in the frame that
    // opened the popup.
    co_await engine::NextFrame();
}
DORVEK_SCRIPT_COMMAND(OpenPopup, "popup", "NAME", 1, 1, "opens a popup by its class name");

engine::Task<> OpenState(ScriptCall& call) {
    // The hook may be empty, so it is tested before it is called. When it returns true it has done
    // the move itself, and opening the state as well would put a second screen change on top.
    if (const auto& leave = FlowCommands::LeaveFor(); leave && leave(call.Arg(0))) {
        co_await engine::NextFrame();
        co_return;
    }
    if (!GameManager::OpenState(call.Arg(0), false))
        co_return call.Fail("no state \"" + call.Arg(0) + "\" could be opened (is there a template " +
                            GameManager::StatesPath() + call.Arg(0) + "?)");
    co_await engine::NextFrame();
}
DORVEK_SCRIPT_COMMAND(OpenState, "state", "NAME", 1, 1, "opens a state by its class name");

engine::Task<> Quit(ScriptCall& call) {
    // A missing argument means 0. A word that is no number fails the call and returns before the
    // exit code is set or the script stopped.
    auto code = call.Int(0, 0);
    if (!code) co_return;
    ScriptRunner::SetExitCode(*code);
    call.Stop();
    co_return;
}
DORVEK_SCRIPT_COMMAND(Quit, "quit", "[EXIT_CODE]", 0, 1, "ends the session with this exit code (0)");

engine::Task<> Help(ScriptCall& call) {
    // Both lists are joined because a script line that names no script command runs as a console
    // command.
    engine::Log::Info(ScriptCommands::HelpText() + ConsoleCommands::HelpText());
    // Nothing is awaited here; this statement is what makes the function a coroutine that yields a
    // Task.
    co_return;
}
DORVEK_SCRIPT_COMMAND(Help, "help", "", 0, 0, "lists the script and console commands");

}  // namespace
}  // namespace Dorvek
