/*
 * Forwards league reads and score writes to the web API client, adding the league salt to each
 * write so that callers needn't supply it.
 */
#include "game/session/OnlineLeagueService.h"

namespace game {

void OnlineLeagueService::GetInfo(const std::string& name,
                                  std::function<void(bool, const LeagueInfo&)> callback) {
    Dorvek::Online::League::GetInfo(name, [callback = std::move(callback)](bool ok, LeagueInfo info) {
        // An empty callback is accepted; the result is then dropped.
        if (callback) callback(ok, info);
    });
}

void OnlineLeagueService::SetScore(const std::string& name, int score, int value,
                                   std::function<void(bool, int)> callback) {
    Dorvek::Online::League::SetScore(name, score, value, Dorvek::Online::League::Salt(), std::move(callback));
}

}  // namespace game
