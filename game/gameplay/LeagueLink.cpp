/*
 * Gives the replaceable league hooks their default targets: file-local functions that pass the
 * record and score calls to the web API client and the waiting indicator to the loading screen.
 * Callers go through the static hooks, so a replacement affects later calls until ResetForTests
 * puts the defaults back.
 */
#include "game/gameplay/LeagueLink.h"

#include "engine/core/Log.h"
#include "framework/GameManager.h"
#include "framework/Loading.h"
#include "game/menus/Popup_Confirm.h"

namespace game {

namespace {
void GetInfo(const std::string& name, std::function<void(bool, const LeagueInfo&)> callback) {
    // The record belongs to this lambda, so the reference handed on ends with the call; a callback
    // that needs it later must copy it.
    Dorvek::Online::League::GetInfo(name, [callback](bool ok, LeagueInfo info) {
        if (callback) callback(ok, info);
    });
}
void SetScore(const std::string& name, int score, int value, const std::string& salt,
              std::function<void(bool, int)> callback) {
    Dorvek::Online::League::SetScore(name, score, value, salt, std::move(callback));
}
std::string Salt() {
    return Dorvek::Online::League::Salt();
}
void ShowLoading(bool visible) {
    if (visible) {
        Dorvek::Loading::Show(1);
    } else {
        Dorvek::Loading::Hide();
    }
}
void LogMessage(const std::string& key) {
    engine::Log::Info("[League] message: " + key);
}
}  // namespace

std::function<void(const std::string&, std::function<void(bool, const LeagueInfo&)>)> LeagueLink::getInfo =
    GetInfo;
std::function<void(const std::string&, int, int, const std::string&, std::function<void(bool, int)>)>
    LeagueLink::setScore = SetScore;
std::function<std::string()> LeagueLink::salt = Salt;
std::function<void(bool)> LeagueLink::showLoading = ShowLoading;
std::function<void(const std::string&)> LeagueLink::showMessage = LogMessage;

void LeagueLink::ResetForTests() {
    // Each hook needs its line here, or one test's replacement would stay in force for the next.
    getInfo = GetInfo;
    setScore = SetScore;
    salt = Salt;
    showLoading = ShowLoading;
    showMessage = LogMessage;
}

}  // namespace game
