// The game's developer-console commands: the profile, and the phone services' test hooks.
#include <string>

#include "engine/core/Log.h"
#include "framework/GameManager.h"
#include "framework/console/ConsoleCommands.h"
#include "game/profile/Profile.h"
#include "game/ui/Popup_Confirm.h"

namespace game {
namespace {

void ProfileReset() {
    Profile::Reset();
}
DORVEK_CONSOLE_COMMAND(ProfileReset, "profile", "reset", ": Quit the game, clear all and reset profile data");

void ProfileDisplay() {
    Profile::Display();
}
DORVEK_CONSOLE_COMMAND(ProfileDisplay, "profile", "display", ": Display all profile data");

// A confirmation popup with both buttons, to try popups and taps by hand or from a script.
void TestConfirm() {
    if (auto* popup = Dorvek::GameManager::OpenPopup<Popup_Confirm>())
        popup->Setup("Dorvek", true, true, [](bool ok) {
            engine::Log::Info(std::string("[Console] The test confirmation was answered: ") +
                              (ok ? "ok" : "cancel"));
        });
}
DORVEK_CONSOLE_COMMAND(TestConfirm, "test", "confirm", "Display a confirmation popup for test.");

// The rate-us prompt and local notifications are phone services; the desktop build has neither, so the
// commands say so instead of pretending.
void RateUs() {
    engine::Log::Info("[Console] The rate-us prompt is a phone service; this build has none to show");
}
DORVEK_CONSOLE_COMMAND(RateUs, "test", "rateus", "Display RateUs window for test.");

void Notif(int delayInSeconds) {
    engine::Log::Info(
        "[Console] Local notifications are a phone service; this build cannot schedule one in " +
        std::to_string(delayInSeconds) + " s");
}
DORVEK_CONSOLE_COMMAND(Notif, "game", "notif", "(delayInSeconds) : Test local notification system",
                       "delayInSeconds");

}  // namespace
}  // namespace game
