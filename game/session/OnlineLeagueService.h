#pragma once
// The league records of a running game: the web API client, with the league salt setting.

#include "game/session/ILeagueService.h"

namespace game {

class OnlineLeagueService : public ILeagueService {
  public:
    void GetInfo(const std::string& name, std::function<void(bool, const LeagueInfo&)> callback) override;
    void SetScore(const std::string& name, int score, int value,
                  std::function<void(bool, int)> callback) override;
};

}  // namespace game
