#pragma once
// The weekly league rewards by rank band, paid when the player claims them.

#include <string>
#include <vector>

#include "game/profile/ResourceCounters.h"

namespace game {

class LeagueRewardLogic {
  public:
    struct Reward {
        std::string name;  // the band; also the analytics item and the leagues screen's text key
        int rankMin = 0;   // 1-based, inclusive
        int rankMax = 0;   // inclusive
        int money = 0;
        int golds = 0;
        int keys = 0;
    };

    // The fixed bands, best first.
    static const std::vector<Reward> weekly;

    // Whether some band holds the 1-based `rank`.
    static bool IsRewardAvailable(int rank);
    // The first band holding `rank`, or nullptr.
    static const Reward* FindBand(int rank);
    // Pays the band holding `rank` (place "league", item the band's name), shows the reward popup and
    // lets the money, gold and key counters fly the amounts in from `source`.
    static void GetRewards(int rank, ScreenPoint source);
};

}  // namespace game
