// Script commands for the driving controls: choosing the steering and standing in for the phone's
// tilt on a desktop, which has no accelerometer.
#include <cmath>

#include "framework/console/ScriptCommands.h"
#include "framework/input/TiltInput.h"
#include "game/settings/ControlSettings.h"

namespace game {
namespace {

engine::Task<> Steering(Dorvek::ScriptCall& call) {
    auto mode = ControlSettings::ModeFromName(call.Arg(0));
    if (!mode) co_return call.Fail("no steering \"" + call.Arg(0) + "\" (buttons, wheel or tilt)");
    ControlSettings::SetSteering(*mode);
    co_await engine::NextFrame();
}

engine::Task<> Tilt(Dorvek::ScriptCall& call) {
    if (call.Arg(0) == "off") {
        Dorvek::TiltInput::SetConsoleRoll(std::nullopt);
        co_return;
    }
    auto degrees = call.Number(0);
    if (!degrees) co_return;
    if (std::abs(*degrees) > 180.0) co_return call.Fail("a tilt is -180 to 180 degrees, not " + call.Arg(0));
    Dorvek::TiltInput::SetConsoleRoll(static_cast<float>(*degrees));
    co_await engine::NextFrame();
}

}  // namespace

DORVEK_SCRIPT_COMMAND(Steering, "steering", "buttons|wheel|tilt", 1, 1,
                      "chooses how the playing screen steers (stored like the controls tab's choice)");
DORVEK_SCRIPT_COMMAND(Tilt, "tilt", "DEGREES|off", 1, 1,
                      "tilts the device this far clockwise for tilt steering (off: the accelerometer again)");

}  // namespace game
