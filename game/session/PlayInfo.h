#pragma once
// The play session's global state: mode, logic, the players in the playground (the local player first
// until a sort) and the reward earned so far. One per engine space (the game's one playground, or one
// room of the bot host); the players list outlives sessions.

#include <memory>
#include <vector>

#include "game/records/LeagueReward.h"
#include "game/session/IGameLogic.h"
#include "game/session/Player.h"

namespace game {

class PlayInfo {
  public:
    enum class Mode { FreeDrive = 0, League = 1 };

    static Mode mode;
    static std::shared_ptr<IGameLogic> logic;
    static LeagueReward earnedReward;
    static std::vector<PlayerPtr> players;
    // The local player; also kept in `players`.
    static PlayerPtr player;

    // Starts a session's bookkeeping: mode, logic, a fresh reward and fresh local statistics.
    static void Reset(Mode newMode, std::shared_ptr<IGameLogic> newLogic);
    static bool IsFreeDrive() { return mode == Mode::FreeDrive; }

    // Sorts `players` by score, best first. Scores within half a thousandth are equal, and the local
    // player wins every tie. Stable and allocation-free.
    static void SortPlayersByScore();
    // Sorts, then returns the local player's 0-based index (-1 when it is not in the list).
    static int GetPlayerRank();

    // A new process's state: FreeDrive, no logic, one new local player.
    static void ResetForTests();
};

}  // namespace game
