#pragma once
// The popups the economy opens: the confirm popup (not enough currency, not for sale) and the reward
// popup. By default they open Popup_Confirm and Popup_Reward through the screen stack; where no popup
// can be opened (tools, headless tests) the request is logged. Tests install their own functions.

#include <functional>
#include <string>

namespace game {

struct ConfirmRequest {
    std::string text;  // a localization key when byKey, else the literal text
    bool byKey = true;
    bool showOk = true;
    bool showCancel = false;
};

struct RewardRequest {
    enum class Title { Mission, League };
    Title title = Title::Mission;
    int rank = 0;  // mission: 0-based rank; league: the 1-based rank
    // League titles only: the localized league name. The popup's title label shapes the whole title
    // for right-to-left display, so the name goes in unshaped (shaping it twice would undo it).
    std::string leagueName;
    int coins = 0;
    int gems = 0;
    int keys = 0;
    int score = 0;
};

struct EconomyPopups {
    // The localized text of a key (LocalKit unless replaced).
    static std::function<std::string(const std::string& key)> localize;
    static std::function<void(const ConfirmRequest&)> openConfirm;
    static std::function<void(const RewardRequest&)> openReward;

    static std::string Localized(const std::string& key);
    static void Confirm(const ConfirmRequest& request);
    static void Reward(const RewardRequest& request);
    static void ResetForTests();
};

}  // namespace game
