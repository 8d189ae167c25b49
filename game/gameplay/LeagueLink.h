#pragma once
// What a league session needs from the web API: the league record and posting points. The online
// client installs these; until then every request fails at once (no server is reachable).

#include <cstdint>
#include <functional>
#include <string>

namespace game {

// The reply of "league-get-info.php"; `score` is the player's points in the running period.
struct LeagueInfo {
    std::int64_t start_time = 0;
    std::int32_t duration = 0;
    std::int32_t score = 0;
    std::int32_t rank = 0;
    std::int32_t end_score = 0;
    std::int32_t end_rank = 0;
};

struct LeagueLink {
    static std::function<void(const std::string& name, std::function<void(bool, const LeagueInfo&)> callback)>
        getInfo;
    static std::function<void(const std::string& name, int score, int value, const std::string& salt,
                              std::function<void(bool, int)> callback)>
        setScore;
    // The small waiting indicator.
    static std::function<void(bool visible)> showLoading;
    // The confirm popup with a localized text key and only its OK button.
    static std::function<void(const std::string& key)> showMessage;

    static void ResetForTests();
};

}  // namespace game
