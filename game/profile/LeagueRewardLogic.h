#pragma once
// The weekly league rewards by rank band, paid when the player claims them.

#include <vector>

#include "game/profile/ResourceCounters.h"
#include "game/records/LeagueReward.h"

namespace game {

class LeagueRewardLogic {
  public:
    using Reward = LeagueReward;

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
