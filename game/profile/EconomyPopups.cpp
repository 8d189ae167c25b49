/*
 * Sends each request down the first route that works: an installed function, then the real popup,
 * then the log. An installed function takes the request whole and nothing after it runs. The three
 * functions are static, so a replacement holds for the whole process until it is assigned again or
 * ResetForTests clears it.
 */
#include "game/profile/EconomyPopups.h"

#include "engine/core/Log.h"
#include "framework/GameManager.h"
#include "framework/localization/LocalKit.h"
#include "game/ui/Popup_Confirm.h"
#include "game/ui/Popup_Reward.h"

namespace game {

// Starts empty; an empty std::function tests false, which selects the built-in route.
std::function<std::string(const std::string&)> EconomyPopups::localize;
std::function<void(const ConfirmRequest&)> EconomyPopups::openConfirm;

std::string EconomyPopups::Localized(const std::string& key) {
    return localize ? localize(key) : Dorvek::Localization::LocalKit::Get(key);
}
std::function<void(const RewardRequest&)> EconomyPopups::openReward;

void EconomyPopups::Confirm(const ConfirmRequest& request) {
    if (openConfirm) {
        openConfirm(request);
        return;
    }
    // Either answer only closes it.
    if (auto* popup = Dorvek::GameManager::OpenPopup<Popup_Confirm>()) {
        if (request.byKey) {
            popup->SetupByKey(request.text, request.showOk, request.showCancel, nullptr);
        } else {
            popup->Setup(request.text, request.showOk, request.showCancel, nullptr);
        }
        return;
    }
    // The text is logged as it came, so a request by key shows the key and not its translation.
    engine::Log::Info("[Popup] confirm: " + request.text);
}

void EconomyPopups::Reward(const RewardRequest& request) {
    if (openReward) {
        openReward(request);
        return;
    }
    if (auto* popup = Dorvek::GameManager::OpenPopup<Popup_Reward>()) {
        // The rank is passed on unconverted, each kind with its own base: third place is 3 for a
        // league and 2 for a mission.
        if (request.title == RewardRequest::Title::League) {
            popup->SetupLeagueTitle(request.leagueName, request.rank);
        } else {
            popup->SetupTitles(request.rank);
        }
        popup->SetupValues(request.coins, request.gems, request.keys, request.score);
        return;
    }
    engine::Log::Info("[Popup] reward: rank " + std::to_string(request.rank) + " coins " +
                      std::to_string(request.coins) + " gems " + std::to_string(request.gems) + " keys " +
                      std::to_string(request.keys) + " score " + std::to_string(request.score));
}

void EconomyPopups::ResetForTests() {
    localize = nullptr;
    openConfirm = nullptr;
    openReward = nullptr;
}

}  // namespace game
