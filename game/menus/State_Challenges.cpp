/*
 * Shows the challenges in a fixed set of rows, with progress and reward, and lets a finished one
 * be claimed. On start the screen draws the list already held, then downloads and draws again. A
 * claim goes from a row's button through ClaimRow to Challenges::Claim, whose answer redraws the
 * rows and, for most results, opens a message. One claim runs at a time, and both answers reach
 * the screen through a handle, because it may have closed by then.
 */
#include "game/menus/State_Challenges.h"

#include <algorithm>
#include <memory>

#include "engine/assets/TemplateRefs.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/Loading.h"
#include "framework/localization/Extensions.h"
#include "framework/localization/LocalKit.h"
#include "framework/online/Online.h"
#include "framework/ui/LocalText.h"
#include "framework/ui/UiShowHide.h"
#include "game/gameplay/Challenges.h"
#include "game/garage/Garage.h"
#include "game/profile/EconomyPopups.h"
#include "game/profile/Profile.h"
#include "game/profile/ResourceCounters.h"

namespace game {

DORVEK_COMPONENT(State_Challenges);
DORVEK_COMPONENT(UiChallengeRow);

using Dorvek::Localization::Extensions;
using Dorvek::Localization::FormatText;
using Dorvek::Localization::LocalKit;

namespace {

// Progress of this kind is a best time in seconds, so lower is better and zero means no time yet.
// Other kinds count up towards the target.
bool IsTime(const Challenge& c) {
    return c.kind == "speedroad_seconds";
}

void SetLabel(engine::Handle<engine::Text>& label, const std::string& text) {
    if (auto* t = label.Get()) t->SetText(Extensions::Persian(text));
}

// Takes the middle of the world rectangle: x 100 with width 40 gives 120. A node without a
// RectTransform gives a default point.
ScreenPoint CentreOf(engine::Node& node) {
    ScreenPoint p;
    if (auto* rt = node.GetComponent<engine::RectTransform>()) {
        const auto r = rt->WorldRect();
        p = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    }
    return p;
}

}  // namespace

std::string UiChallengeRow::ProgressText(const Challenge& c) {
    const int p = Challenges::Progress(c.id).progress;
    const std::string target = std::to_string(c.target);
    if (IsTime(c))
        return p > 0 ? FormatText(LocalKit::Get("challenges_time_best"), {std::to_string(p), target})
                     : FormatText(LocalKit::Get("challenges_time_none"), {target});
    // A count is capped for display, so 12 towards a target of 10 reads as 10 of 10. A best time
    // above is printed as it stands.
    return FormatText(LocalKit::Get("challenges_progress"), {std::to_string(std::min(p, c.target)), target});
}

// The filled part of the bar, from 0 to 1. For a target of 60 seconds, a best of 80 gives 60 / 80
// = 0.75 and a best of 50 gives 1.2, clamped to 1. A count of 3 towards 12 gives 0.25.
float UiChallengeRow::Share(const Challenge& c) {
    const int p = Challenges::Progress(c.id).progress;
    // Either number can be the divisor below. Zero progress on a time means none was set, which
    // must show an empty bar.
    if (p <= 0 || c.target <= 0) return 0.0f;
    // A time fills as it nears the target from above.
    const float share = IsTime(c) ? static_cast<float>(c.target) / static_cast<float>(p)
                                  : static_cast<float>(p) / static_cast<float>(c.target);
    return std::clamp(share, 0.0f, 1.0f);
}

// Joins the parts that are worth something with two spaces. For 500 coins, no gems and 2 keys the
// text holds money and keys, with no gap where the gems would be.
std::string UiChallengeRow::RewardText(const Challenge& c) {
    std::string text;
    auto add = [&](int amount, const char* key) {
        if (amount <= 0) return;
        if (!text.empty()) text += "  ";
        text += std::to_string(amount) + " " + LocalKit::Get(key);
    };
    add(c.coins, "reward_money");
    add(c.gems, "reward_gold");
    add(c.keys, "reward_keys");
    return text;
}

void UiChallengeRow::Show(const Challenge& c) {
    // ClaimRow reads this id later, so it must change together with the labels.
    challengeId = c.id;
    SetLabel(titleLabel, c.title);
    SetLabel(goalLabel, c.goal);
    SetLabel(progressLabel, ProgressText(c));
    SetLabel(rewardLabel, RewardText(c));
    if (auto* f = fill.Get()) {
        // Right to left: the bar grows from its right end.
        f->SetAnchors({1.0f - Share(c), 0.0f}, {1.0f, 1.0f});
        // With no extra size and no offset the bar fills its anchors exactly, so the share alone
        // sets its width: 0.25 spans from 0.75 to 1.
        f->SetSizeDelta({0.0f, 0.0f});
        f->SetAnchoredPosition({0.0f, 0.0f});
    }
    // The button and the mark never show together, and an unfinished challenge shows neither.
    const bool claimed = Challenges::Progress(c.id).claimed;
    if (auto* b = claimButton.Get()) b->GetNode().SetActive(!claimed && Challenges::IsDone(c));
    if (auto* m = claimedMark.Get()) m->SetActive(claimed);
}

void UiChallengeRow::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "titleLabel", titleLabel);
    LinkRef(f, linker, "goalLabel", goalLabel);
    LinkRef(f, linker, "progressLabel", progressLabel);
    LinkRef(f, linker, "rewardLabel", rewardLabel);
    LinkRef(f, linker, "fill", fill);
    LinkRef(f, linker, "claimButton", claimButton);
    LinkRef(f, linker, "claimedMark", claimedMark);
}

// The number of rows is fixed, so spare rows are hidden and challenges beyond the last row are not
// drawn. With 8 rows and 5 challenges, rows 5 to 7 are hidden.
void State_Challenges::Refresh() {
    const auto& list = Challenges::List();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        UiChallengeRow* row = rows[i].Get();
        if (row == nullptr) continue;
        const bool used = i < list.size();
        if (used) row->Show(list[i]);
        row->GetNode().SetActive(used);
    }
    // An empty list reads as loading until the download has answered and as unavailable after
    // that; a filled list hides the label.
    if (auto* s = statusLabel.Get()) {
        const char* key = !list.empty() ? nullptr
                          : fetched_    ? "challenges_unavailable"
                                        : "challenges_loading";
        s->GetNode().SetActive(key != nullptr);
        if (key != nullptr) SetLabel(statusLabel, LocalKit::Get(key));
    }
}

void State_Challenges::ClaimRow(std::size_t index) {
    if (claiming_ || index >= rows.size() || rows[index].Get() == nullptr) return;
    // The id comes from the row, not from the list at this index, so the claim is for the
    // challenge the player saw even if the list has changed since.
    const std::string id = rows[index].Get()->challengeId;
    const Challenge* c = Challenges::Find(id);
    if (c == nullptr) return;
    // Copied because the answer comes later, when the list that c points into may have been
    // replaced.
    const Challenge shown = *c;
    claiming_ = true;
    Dorvek::Loading::Show(1);
    auto self = engine::HandleOf(this);
    // The button's centre is taken now, since by the time of the answer the button may be hidden
    // or gone. It is where the reward animations start.
    auto source = std::make_shared<ScreenPoint>();
    if (auto* b = rows[index].Get()->claimButton.Get()) *source = CentreOf(b->GetNode());
    Challenges::Claim(id, [self, shown, source](Challenges::ClaimResult result) {
        Dorvek::Loading::Hide();
        State_Challenges* screen = self.Get();
        // Done for every result, so the screen accepts claims again even after a failure. The
        // animations and the message below do not need the screen and also run when it has closed.
        if (screen != nullptr) {
            screen->claiming_ = false;
            screen->Refresh();
        }
        ConfirmRequest message;
        switch (result) {
            case Challenges::ClaimResult::Paid:
                ResourceCounters::AnimateAll(PriceCurrency::Money, *source, shown.coins,
                                             Profile::Coins().value);
                ResourceCounters::AnimateAll(PriceCurrency::Gold, *source, shown.gems, Profile::Gems().value);
                ResourceCounters::AnimateAll(PriceCurrency::Key, *source, shown.keys, Profile::Keys().value);
                // This text is already formatted, so it must not be looked up as a key.
                message.byKey = false;
                message.text = FormatText(LocalKit::Get("challenges_paid"),
                                          {shown.title, UiChallengeRow::RewardText(shown)});
                break;
            case Challenges::ClaimResult::AlreadyClaimed:
                message.text = "challenges_already_claimed";
                break;
            // Leaves without a message; the redraw above is the only response.
            case Challenges::ClaimResult::NotDone:
                return;
            case Challenges::ClaimResult::Failed:
                message.text =
                    Dorvek::Online::Error().empty() ? "server_maintenance" : Dorvek::Online::Error();
                break;
        }
        EconomyPopups::Confirm(message);
    });
}

void State_Challenges::OnStart() {
    Dorvek::UiShowHide::ShowAll(GetNode());
    Garage::SetCamera("MainMenu");
    // The handler keeps the row's index and no challenge, because Refresh may put a different
    // challenge into the same row later.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        UiChallengeRow* row = rows[i].Get();
        if (row == nullptr) continue;
        if (auto* b = row->claimButton.Get()) Subscribe(b->OnClick(), [this, i] { ClaimRow(i); });
    }
    Refresh();
    auto self = engine::HandleOf(this);
    // The success flag is ignored: a failed download also ends the loading state, and Refresh then
    // goes by whether the list is empty.
    Challenges::Download([self](bool) {
        if (State_Challenges* s = self.Get()) {
            s->fetched_ = true;
            s->Refresh();
        }
    });
}

void State_Challenges::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRefs(f, linker, "rows", rows);
    LinkRef(f, linker, "statusLabel", statusLabel);
}

}  // namespace game
