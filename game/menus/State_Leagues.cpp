/*
 * Shows the league's score, rank, leaderboard and remaining time, and starts a match or claims the
 * reward of a finished period. OnStart shows the top bar and starts Run, which requests the league
 * record and then renews the clock once a second. The answer arrives in OnInfo, which sets loaded_
 * and fills the content; until then Current gives null and the clock stays untouched. Answers that
 * may come after the screen is gone reach it through a handle, not a bare pointer. The rewards
 * popup is separate and builds its text from the weekly reward table.
 */
#include "game/menus/State_Leagues.h"

#include <cstdio>
#include <memory>

#include "engine/assets/TemplateRefs.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "framework/GameManager.h"
#include "framework/Loading.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/LocalText.h"
#include "framework/ui/UiShowHide.h"
#include "game/account/TimeManager.h"
#include "game/gameplay/GameLogic_League.h"
#include "game/garage/Garage.h"
#include "game/menus/LeagueLeaderboard.h"
#include "game/menus/MenuPanels.h"
#include "game/profile/LeagueRewardLogic.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"

namespace game {

DORVEK_COMPONENT(State_Leagues);
DORVEK_COMPONENT(Popup_LeagueRewards);

using Dorvek::GameManager;
using Dorvek::Localization::FormatText;
using Dorvek::Localization::LocalKit;

// Looks the record up anew on each call instead of keeping a pointer. It gives null before the
// answer or when the league has no entry, so callers must check.
LeagueInfo* State_Leagues::Current() const {
    if (!loaded_) return nullptr;
    auto it = GameLogic_League::infos.find(kLeague);
    return it == GameLogic_League::infos.end() ? nullptr : &it->second;
}

std::string State_Leagues::FormatTimeLeft(std::int64_t remaining) {
    const TimeManager::TimeDetails t(remaining);
    // Below one day the clock form is used: 5 hours, 7 minutes and 9 seconds give "05:07:09". From
    // one day up the text carries just the number of days, so the hours are dropped.
    if (t.days <= 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hours, t.minutes, t.seconds);
        return buf;
    }
    return FormatText(LocalKit::Get("leagues_time_format_day"), {std::to_string(t.days)});
}

void State_Leagues::StartLeagueMatch() {
    PlaySession* session = PlaySession::Active();
    if (!session || !session->Playground()) {
        engine::Log::Info(
            "[State_Leagues] a league match needs the playground, which is not part of this build");
        return;
    }
    // The same order as for free drive: PlayInfo knows the mode and the logic before the logic
    // starts.
    auto logic = std::make_shared<GameLogic_League>(kLeague);
    PlayInfo::Reset(PlayInfo::Mode::League, logic);
    logic->OnStart();
}

void State_Leagues::OnStart() {
    // Only the top bar shows until the league record arrives; the content follows with it.
    MenuPanels::ShowAllBut(GetNode(), GetNode().Child(0));
    Garage::SetCamera("MainMenu");
    if (auto* b = displayRewardsButton.Get())
        Subscribe(b->OnClick(), [] { GameManager::OpenPopup("Popup_LeagueRewards"); });
    if (auto* b = rewardButton.Get()) Subscribe(b->OnClick(), [this] { ClaimReward(); });
    if (auto* b = playButton.Get()) Subscribe(b->OnClick(), [] { StartLeagueMatch(); });
    StartRoutine(Run());
}

engine::Task<> State_Leagues::Run() {
    auto self = engine::HandleOf(this);
    GameLogic_League::GetLeagueInfo(kLeague, [self](bool ok, const LeagueInfo&) {
        if (State_Leagues* s = self.Get()) s->OnInfo(ok);
    });
    // The loop has no end of its own and does not wait for the record. Its early rounds do
    // nothing, because ShowTimeLeft returns while loaded_ is false.
    for (;;) {
        ShowTimeLeft();
        co_await engine::WaitRealtime(1.0);
    }
}

void State_Leagues::OnInfo(bool ok) {
    if (!ok) {
        Back();
        return;
    }
    // Must be set before Current is called, which otherwise returns null and would leave the
    // screen without its content.
    loaded_ = true;
    LeagueInfo* info = Current();
    if (info == nullptr) return;
    // Gives the timer its length and start, from which SecondsLeft is worked out; it has to come
    // before ShowTimeLeft at the end.
    TimeManager::Set(TimeManager::Type::LeagueTotal, info->duration, info->start_time);
    if (auto* l = scoreLabel.Get()) l->SetText(std::to_string(info->score));
    if (auto* l = rankLabel.Get()) l->SetText(std::to_string(info->rank));
    auto self = engine::HandleOf(this);
    if (auto* board = totalLeaderboard.Get())
        board->Setup(kLeague, [self] {
            if (State_Leagues* s = self.Get()) s->Back();
        });
    MenuPanels::Show(GetNode().Child(0), true);
    // The button depends on the rank of the finished period (end_rank), not on the running rank
    // shown above.
    if (auto* b = rewardButton.Get())
        b->GetNode().SetActive(LeagueRewardLogic::IsRewardAvailable(info->end_rank));
    ShowTimeLeft();
}

void State_Leagues::ShowTimeLeft() {
    if (!loaded_) return;
    auto* label = timeLabel.Get();
    if (label == nullptr) return;
    label->SetText(FormatTimeLeft(SecondsLeft()));
}

std::int64_t State_Leagues::SecondsLeft() {
    // Both ends of the period are server (UTC) seconds: the device's time zone plays no part.
    return TimeManager::GetRemainSeconds(TimeManager::Type::LeagueTotal, 0);
}

// Asks the server to mark the reward as taken and pays it out after a good answer. On failure
// nothing is paid and the button stays, so the player can try again.
void State_Leagues::ClaimReward() {
    LeagueInfo* info = Current();
    if (info == nullptr) return;
    Dorvek::Loading::Show(1);
    auto self = engine::HandleOf(this);
    Dorvek::Online::League::SetRewarded(kLeague, [self](bool ok) {
        // Comes before the checks, so the loading cover also goes away when the request failed or
        // the screen has closed.
        Dorvek::Loading::Hide();
        State_Leagues* screen = self.Get();
        if (!ok || screen == nullptr) return;
        LeagueInfo* current = screen->Current();
        if (current == nullptr) return;
        ScreenPoint source;
        if (auto* b = screen->rewardButton.Get()) {
            if (auto* rt = b->GetNode().GetComponent<engine::RectTransform>()) {
                // The rewards start from the middle of the button: x 100 with width 60 gives 130.
                // The rectangle is read before the button is hidden.
                const auto r = rt->WorldRect();
                source = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
            }
            b->GetNode().SetActive(false);
        }
        // The rank decides the payout, so it is read before being cleared. Clearing the kept
        // record stops it from still carrying the claimed result.
        LeagueRewardLogic::GetRewards(current->end_rank, source);
        current->end_score = 0;
        current->end_rank = 0;
    });
}

void State_Leagues::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "timeLabel", timeLabel);
    LinkRef(f, linker, "scoreLabel", scoreLabel);
    LinkRef(f, linker, "rankLabel", rankLabel);
    LinkRef(f, linker, "displayRewardsButton", displayRewardsButton);
    LinkRef(f, linker, "rewardButton", rewardButton);
    LinkRef(f, linker, "playButton", playButton);
    LinkRef(f, linker, "totalLeaderboard", totalLeaderboard);
}

void Popup_LeagueRewards::OnStart() {
    Dorvek::UiShowHide::ShowAll(GetNode());
    std::string ranks, rewards;
    // Each band adds one line break to both texts, which keeps a rank level with its reward in the
    // two labels. A translation with a line break of its own would shift the rows below it.
    for (const auto& band : LeagueRewardLogic::weekly) {
        ranks += LocalKit::Get("leagues_weekly_" + band.name) + "\n";
        rewards +=
            FormatText(LocalKit::Get("leagues_rewards_resources"),
                       {std::to_string(band.money), std::to_string(band.golds), std::to_string(band.keys)}) +
            "\n";
    }
    if (auto* l = ranksLabel.Get()) l->SetText(ranks);
    if (auto* l = rewardsLabel.Get()) l->SetText(rewards);
    if (auto* b = closeButton.Get()) Subscribe(b->OnClick(), [this] { Back(); });
}

void Popup_LeagueRewards::Back() {
    GameManager::Back(this);
}

void Popup_LeagueRewards::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "ranksLabel", ranksLabel);
    LinkRef(f, linker, "rewardsLabel", rewardsLabel);
    LinkRef(f, linker, "closeButton", closeButton);
}

}  // namespace game
