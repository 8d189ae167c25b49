// Plugs the developer console into the remote configuration's debug-mode switch and info text, so
// "FoundationConfigs.DebugMode" shows or removes it and a stored 1 brings it back at every start.
#include <string>

#include "framework/Core.h"
#include "framework/LoadPhases.h"
#include "framework/console/Console.h"
#include "game/account/Config.h"

namespace game {
namespace {

void PlugConsoleIntoConfig() {
    Config::enableConsole = [](bool on) { Dorvek::Console::SetEnabled(on); };
    // The console shows the device id in groups of four.
    Config::setConsoleInfo = [](const std::string& text) {
        std::string info = text;
        const std::string& id = Dorvek::Core::DeviceId();
        if (auto at = id.empty() ? std::string::npos : info.find(id); at != std::string::npos)
            info.replace(at, id.size(), Dorvek::Console::DisplayDeviceID());
        Dorvek::Console::OnDisplayInfo = [info](const std::string&) { return info; };
    };
}

DORVEK_LOAD_HOOK(Dorvek::LoadPhase::AfterCodeLoaded, "Console", PlugConsoleIntoConfig);

}  // namespace
}  // namespace game
