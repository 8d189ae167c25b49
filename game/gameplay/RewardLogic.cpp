/*
 * Turns a mission's end into currency, running totals and a popup. While enabled, the component
 * listens for the schedule's next-mission event; the handler takes the mission still current as
 * the finished one and gets its amounts from ComputeRewardsByRank. Both functions read shared
 * PlayInfo state and need GameMissionLogic::Current() not to have advanced yet.
 */
#include "game/gameplay/RewardLogic.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/scene/ComponentRegistry.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/profile/EconomyPopups.h"
#include "game/profile/Profile.h"
#include "game/session/PlayInfo.h"

namespace game {

DORVEK_COMPONENT(RewardLogic);

RewardLogic::Rewards RewardLogic::ComputeRewardsByRank(int rank) {
    Rewards r;
    if (PlayInfo::IsFreeDrive()) {
        // The size is made signed before subtracting, so a rank past the end gives n below 1 and
        // no reward. With 6 players, rank 0 gives n = 6 and rank 5 gives n = 1: 100 base coins pay
        // 600 and 100.
        const long long n = static_cast<long long>(PlayInfo::players.size()) - rank;
        const GameMission* mission = GameMissionLogic::Current();
        if (n >= 1 && mission != nullptr) {
            r.coins = static_cast<int>(std::max(0LL, mission->RewardCoins * n));
            r.gems = static_cast<int>(std::max(0LL, mission->RewardGems * n));
            r.keys = std::max(0, mission->RewardKeys - rank);
        }
    } else {
        r.score = 20 - rank;
    }
    return r;
}

void RewardLogic::OnNextMission(const GameMission& next) {
    const GameMission* finished = GameMissionLogic::Current();
    if (next.IsCompetitable() || finished == nullptr) return;
    std::string item(MissionTypeName(finished->Type));
    // The unsigned char parameter matters: std::tolower is undefined for negative char values.
    std::transform(item.begin(), item.end(), item.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (!PlayInfo::player || !(PlayInfo::player->stats.score > 0.0f)) return;

    const int rank = PlayInfo::GetPlayerRank();
    const Rewards r = ComputeRewardsByRank(rank);
    Profile::EarnMoney(r.coins, "mission", item);
    Profile::EarnGold(r.gems, "mission", item);
    Profile::EarnKeys(r.keys, "mission", item);
    PlayInfo::earnedReward.money += std::max(0, r.coins);
    PlayInfo::earnedReward.golds += std::max(0, r.gems);
    PlayInfo::earnedReward.keys += std::max(0, r.keys);

    // League rewards have only a score, so ranks 0 to 19 get a popup and rank 20, with 0 points,
    // gets none.
    if (r.score > 0 || r.coins > 0 || r.gems > 0 || r.keys > 0) {
        RewardRequest request;
        request.title = RewardRequest::Title::Mission;
        request.rank = rank;
        request.coins = r.coins;
        request.gems = r.gems;
        request.keys = r.keys;
        request.score = r.score;
        EconomyPopups::Reward(request);
    }
}

void RewardLogic::OnEnable() {
    token_ = GameMissionLogic::OnNextMission().Add(&RewardLogic::OnNextMission);
}

void RewardLogic::OnDisable() {
    GameMissionLogic::OnNextMission().Remove(token_);
    token_ = 0;
}

}  // namespace game
