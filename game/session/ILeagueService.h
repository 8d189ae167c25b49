#pragma once
// The league records on the web server, as a league session needs them. The session's default is
// the web API client (OnlineLeagueService); tests plug in their own.

#include <functional>
#include <string>

#include "framework/online/Online.h"

namespace game {

using LeagueInfo = Dorvek::Online::League::LeagueInfo;

class ILeagueService {
  public:
    virtual ~ILeagueService() = default;
    virtual void GetInfo(const std::string& name, std::function<void(bool, const LeagueInfo&)> callback) = 0;
    virtual void SetScore(const std::string& name, int score, int value,
                          std::function<void(bool, int)> callback) = 0;
};

}  // namespace game
