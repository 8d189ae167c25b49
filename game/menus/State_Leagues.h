#pragma once
// State_Leagues: the weekly league "total". It shows the player's score and rank in the running
// period, the time left, the leaderboard (last period's winners and the current list), the rank
// rewards, a claim button for last period's reward (the web server pays a period once per account,
// so a reinstall or a second device cannot claim again) and the button that starts a league match.

#include <string>

#include "engine/core/Task.h"
#include "engine/scene/Handle.h"
#include "framework/GameState.h"
#include "game/session/ILeagueService.h"

namespace engine {
class Button;
}
namespace Dorvek::Localization {
class LocalTextUi;
}

namespace game::Leagues {
class UiLeaderboard;
}  // namespace game::Leagues

namespace game {

class State_Leagues : public Dorvek::GameState {
  public:
    static constexpr const char* kLeague = "total";

    engine::Handle<Dorvek::Localization::LocalTextUi> timeLabel, scoreLabel, rankLabel;
    engine::Handle<engine::Button> displayRewardsButton, rewardButton, playButton;
    engine::Handle<Leagues::UiLeaderboard> totalLeaderboard;

    // The league record shown: the session's cached one, so a claim is remembered for the run.
    LeagueInfo* Current() const;
    // "05:04:03" below a day, else the localized day format with the number of days.
    static std::string FormatTimeLeft(std::int64_t remainingSeconds);
    // Seconds until the running league period ends, by the server clock.
    static std::int64_t SecondsLeft();
    // Starts a league match in the playground.
    static void StartLeagueMatch();
    void ClaimReward();

    void OnStart() override;
    // Fields named as the members above: paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Task<> Run();
    void OnInfo(bool ok);
    void ShowTimeLeft();
    bool loaded_ = false;
};

// Popup_LeagueRewards: the weekly rank bands and what each pays.
class Popup_LeagueRewards : public Dorvek::GameState {
  public:
    engine::Handle<Dorvek::Localization::LocalTextUi> ranksLabel, rewardsLabel;
    engine::Handle<engine::Button> closeButton;

    void OnStart() override;
    void Back() override;
    // "ranksLabel", "rewardsLabel", "closeButton": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
