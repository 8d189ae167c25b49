/*
 * Looks up the reward band for a league rank and pays it out. GetRewards changes the profile
 * first, then opens the reward popup, then starts the counter animations, which need the balances
 * after payment.
 */
#include "game/profile/LeagueRewardLogic.h"

#include "game/profile/EconomyPopups.h"
#include "game/profile/Profile.h"

namespace game {

const std::vector<LeagueRewardLogic::Reward> LeagueRewardLogic::weekly = {
    {"rank_1", 1, 1, 10000, 500, 20},       {"rank_2", 2, 2, 5000, 200, 8},
    {"rank_3", 3, 3, 3000, 100, 4},         {"rank_4_10", 4, 10, 1500, 50, 2},
    {"rank_11_50", 11, 50, 500, 10, 1},     {"rank_51_100", 51, 100, 200, 5, 0},
    {"rank_101_up", 101, 999999, 10, 1, 0},
};

const LeagueRewardLogic::Reward* LeagueRewardLogic::FindBand(int rank) {
    for (const auto& band : weekly) {
        // Both ends are inclusive, so rank 10 falls in "rank_4_10" and rank 11 in "rank_11_50".
        // Rank 0, negative ranks and ranks above 999999 match no band.
        if (band.rankMin <= rank && rank <= band.rankMax) return &band;
    }
    return nullptr;
}

bool LeagueRewardLogic::IsRewardAvailable(int rank) {
    return FindBand(rank) != nullptr;
}

void LeagueRewardLogic::GetRewards(int rank, ScreenPoint source) {
    const Reward* band = FindBand(rank);
    if (band == nullptr) return;
    // Rank 7, for example, pays 1500 money, 50 gold and 2 keys. A zero amount, such as the keys of
    // rank 60, raises no event.
    Profile::EarnMoney(band->money, "league", band->name);
    Profile::EarnGold(band->golds, "league", band->name);
    Profile::EarnKeys(band->keys, "league", band->name);
    if (band->money > 0 || band->golds > 0 || band->keys > 0) {
        RewardRequest request;
        request.title = RewardRequest::Title::League;
        request.rank = rank;
        request.leagueName = EconomyPopups::Localized("leagues_weekly_name");
        request.coins = band->money;
        request.gems = band->golds;
        request.keys = band->keys;
        EconomyPopups::Reward(request);
    }
    // The balances read here already include the reward.
    ResourceCounters::AnimateAll(PriceCurrency::Money, source, band->money, Profile::Coins().value);
    ResourceCounters::AnimateAll(PriceCurrency::Gold, source, band->golds, Profile::Gems().value);
    ResourceCounters::AnimateAll(PriceCurrency::Key, source, band->keys, Profile::Keys().value);
}

}  // namespace game
