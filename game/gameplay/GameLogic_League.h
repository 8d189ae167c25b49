#pragma once
// A league session: free drive's screens, plus league points posted to the web server whenever a
// competition ends with the local player on the scoreboard (20 - rank points).

#include <functional>
#include <map>
#include <string>

#include "engine/core/Event.h"
#include "game/gameplay/GameLogic_FreeDrive.h"
#include "game/session/ILeagueService.h"

namespace game {

class GameMission;

class GameLogic_League : public GameLogic_FreeDrive {
  public:
    // The league records fetched this session, by name; cleared when the session ends.
    static std::map<std::string, LeagueInfo> infos;
    static std::string currentLeague;

    explicit GameLogic_League(std::string leagueName);
    ~GameLogic_League() override;

    void OnStart() override;
    void BackToMenu() override;

    // Posts the points of the mission that just ended (Current() still holds it).
    static void OnNextMission(const GameMission& next);
    // The cached record of `name`, or a request to the server (its failure shows "internet_failed");
    // `callback` always runs, with false on failure.
    static void GetLeagueInfo(const std::string& name, std::function<void(bool, const LeagueInfo&)> callback);

    static void ResetForTests();

  private:
    void Unsubscribe();
    engine::EventToken token_ = 0;
};

}  // namespace game
