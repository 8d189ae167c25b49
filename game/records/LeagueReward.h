#pragma once
// A league reward: a rank band and what it pays, or (as the session's earned reward) just the amounts
// a play has won so far.

#include <string>

namespace game {

struct LeagueReward {
    std::string name;  // the band; also the analytics item and the leagues screen's text key
    int rankMin = 0;   // 1-based, inclusive
    int rankMax = 0;   // inclusive
    int money = 0;
    int golds = 0;
    int keys = 0;
};

}  // namespace game
