#pragma once
// One entry of the mission schedule: its type, where it sits in the cycle and what it pays in free
// drive (per player beaten, see RewardLogic).

#include <cstdint>

#include "game/records/MissionType.h"

namespace game {

class GameMission {
  public:
    GameMission(MissionType type, std::int32_t duration, std::int32_t coins, std::int32_t gems,
                std::int32_t keys)
        : Type(type), Duration(duration), RewardCoins(coins), RewardGems(gems), RewardKeys(keys) {}

    MissionType Type;
    std::int32_t StartTime = 0;  // seconds into the cycle; filled in by the schedule
    std::int32_t Duration;
    std::int32_t EndTime = 0;  // StartTime + Duration
    std::int32_t RewardCoins;
    std::int32_t RewardGems;
    std::int32_t RewardKeys;

    bool IsCompetitable() const { return Type > MissionType::Free; }
    bool IsResting() const { return Type < MissionType::Soccer; }

    // Shown while a room lacks players: no duration, no rewards.
    static const GameMission WaitForPlayers;
};

}  // namespace game
