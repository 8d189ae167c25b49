#pragma once
// Pays a finished mission: currencies by rank in free drive, league points in a league session. A
// component of the playground scene; while enabled it listens to the mission schedule.

#include "engine/scene/Component.h"

namespace game {

class GameMission;

class RewardLogic : public engine::Component {
  public:
    struct Rewards {
        int coins = 0;
        int gems = 0;
        int keys = 0;
        int score = 0;
        bool operator==(const Rewards&) const = default;
    };

    // `rank` is the 0-based place in the sorted session (0 = best). Free drive: the current mission's
    // amounts times the number of players not beaten (keys: the amount minus the rank); league: 20 -
    // rank points, unclamped.
    static Rewards ComputeRewardsByRank(int rank);

    // Runs when the mission schedule moves on to `next`: a competition that gives way to a rest is paid
    // to the local player when it scored, and the reward popup shows what was earned.
    static void OnNextMission(const GameMission& next);

    void OnEnable() override;
    void OnDisable() override;

  private:
    engine::EventToken token_ = 0;
};

}  // namespace game
