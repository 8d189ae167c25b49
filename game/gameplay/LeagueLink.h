#pragma once
// What a league session needs from the web API and the screens: the league record, posting points,
// the waiting indicator and the confirm popup. By default these go to the web API client and the
// loading popup and Popup_Confirm; tests and tools replace them.

#include <functional>
#include <string>

#include "framework/online/Online.h"

namespace game {

using LeagueInfo = Dorvek::Online::League::LeagueInfo;

struct LeagueLink {
    static std::function<void(const std::string& name, std::function<void(bool, const LeagueInfo&)> callback)>
        getInfo;
    static std::function<void(const std::string& name, int score, int value, const std::string& salt,
                              std::function<void(bool, int)> callback)>
        setScore;
    // The league score salt shared with the server.
    static std::function<std::string()> salt;
    // The small waiting indicator.
    static std::function<void(bool visible)> showLoading;
    // The confirm popup with a localized text key and only its OK button.
    static std::function<void(const std::string& key)> showMessage;

    static void ResetForTests();
};

}  // namespace game
