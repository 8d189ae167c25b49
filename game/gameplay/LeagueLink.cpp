#include "game/gameplay/LeagueLink.h"

#include "engine/core/Log.h"

namespace game {

namespace {
void NoServerInfo(const std::string& name, std::function<void(bool, const LeagueInfo&)> callback) {
    engine::Log::Warning("[League] no web client for the league " + name);
    if (callback) callback(false, LeagueInfo{});
}
void NoServerScore(const std::string& name, int, int, const std::string&,
                   std::function<void(bool, int)> callback) {
    engine::Log::Warning("[League] no web client to post the score of " + name);
    if (callback) callback(false, 0);
}
}  // namespace

std::function<void(const std::string&, std::function<void(bool, const LeagueInfo&)>)> LeagueLink::getInfo =
    NoServerInfo;
std::function<void(const std::string&, int, int, const std::string&, std::function<void(bool, int)>)>
    LeagueLink::setScore = NoServerScore;
std::function<void(bool)> LeagueLink::showLoading = [](bool) {};
std::function<void(const std::string&)> LeagueLink::showMessage = [](const std::string& key) {
    engine::Log::Info("[League] message: " + key);
};

void LeagueLink::ResetForTests() {
    getInfo = NoServerInfo;
    setScore = NoServerScore;
    showLoading = [](bool) {};
    showMessage = [](const std::string& key) { engine::Log::Info("[League] message: " + key); };
}

}  // namespace game
