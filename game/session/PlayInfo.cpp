#include "game/session/PlayInfo.h"

#include <cmath>

#include "engine/core/Space.h"
#include "game/records/CarsConfig.h"

namespace game {

namespace {
PlayerPtr MakeLocalPlayer() {
    return std::make_shared<Player>();
}
}  // namespace

PlayInfo::Mode PlayInfo::mode = PlayInfo::Mode::FreeDrive;
std::shared_ptr<IGameLogic> PlayInfo::logic;
LeagueReward PlayInfo::earnedReward;
PlayerPtr PlayInfo::player = MakeLocalPlayer();
std::vector<PlayerPtr> PlayInfo::players{PlayInfo::player};

namespace {
// The session's state is one playground's: each engine space (each room of the bot host) has its own,
// a new one as a new process has it.
struct Values {
    PlayInfo::Mode mode = PlayInfo::Mode::FreeDrive;
    std::shared_ptr<IGameLogic> logic;
    LeagueReward earnedReward;
    PlayerPtr player = MakeLocalPlayer();
    std::vector<PlayerPtr> players{player};
};
const bool keptPerSpace = [] {
    engine::Space::KeepPerSpace({
        [] { return static_cast<void*>(new Values()); },
        [](void* aside) {
            auto& v = *static_cast<Values*>(aside);
            std::swap(PlayInfo::mode, v.mode);
            std::swap(PlayInfo::logic, v.logic);
            std::swap(PlayInfo::earnedReward, v.earnedReward);
            std::swap(PlayInfo::player, v.player);
            std::swap(PlayInfo::players, v.players);
        },
        [](void* aside) { delete static_cast<Values*>(aside); },
    });
    return true;
}();
}  // namespace

void PlayInfo::Reset(Mode newMode, std::shared_ptr<IGameLogic> newLogic) {
    mode = newMode;
    logic = std::move(newLogic);
    earnedReward = LeagueReward{};
    if (player) player->stats = PlayerStats{};
}

void PlayInfo::SortPlayersByScore() {
    // The local player's bonus makes it win ties; its exact score is restored afterwards, because
    // adding and subtracting a thousandth in floats need not give the old value back.
    const Player* local = player.get();
    float localScore = 0.0f;
    if (local != nullptr) {
        localScore = player->stats.score;
        player->stats.score = localScore + 0.001f;
    }
    // x goes before y when round((y - x) * 1000) < 0. That order is not transitive, so a library sort
    // may misbehave; a plain insertion sort is stable, never leaves the array and a room is small.
    auto before = [](const PlayerPtr& x, const PlayerPtr& y) {
        const float xs = x ? x->stats.score : 0.0f;
        const float ys = y ? y->stats.score : 0.0f;
        const float d = ys * 1000.0f - xs * 1000.0f;
        // Beyond the int range only the sign matters (a huge reported score must still rank first).
        if (!(std::fabs(d) < 2.0e9f)) return d < 0.0f;
        return RoundToEven(d) < 0;
    };
    for (std::size_t i = 1; i < players.size(); ++i) {
        for (std::size_t j = i; j > 0 && before(players[j], players[j - 1]); --j)
            std::swap(players[j], players[j - 1]);
    }
    if (local != nullptr) player->stats.score = localScore;
}

int PlayInfo::GetPlayerRank() {
    SortPlayersByScore();
    for (std::size_t i = 0; i < players.size(); ++i) {
        if (players[i] == player) return static_cast<int>(i);
    }
    return -1;
}

void PlayInfo::ResetForTests() {
    mode = Mode::FreeDrive;
    logic.reset();
    earnedReward = LeagueReward{};
    player = MakeLocalPlayer();
    players = {player};
}

}  // namespace game
