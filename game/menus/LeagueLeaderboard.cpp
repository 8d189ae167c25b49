/*
 * Requests a leaderboard and fills two groups of rows from the reply. UiLeaderboard::Setup starts
 * the request, and its callback either reports the failure or passes the board to Show, which
 * reuses the fixed legend rows and rebuilds the current list. UiLeaderboardItem writes a single
 * entry into its labels. The template row has to be the first child of the list's parent, because
 * Show and CurrentRows both start counting at child 1.
 */
#include "game/menus/LeagueLeaderboard.h"

#include "engine/assets/Template.h"
#include "engine/assets/TemplateRefs.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "framework/GameManager.h"
#include "framework/Loading.h"
#include "framework/ui/LocalText.h"
#include "game/menus/MenuPanels.h"
#include "game/session/PlaySession.h"
#include "game/ui/Popup_Confirm.h"

namespace game::Leagues {

// A dotted name keeps them apart from the playing screen's ranking panel.
static const engine::ComponentRegistrar<UiLeaderboard> leaderboardRegistrar("Leagues.UiLeaderboard");
static const engine::ComponentRegistrar<UiLeaderboardItem> itemRegistrar("Leagues.UiLeaderboardItem");

std::string UiLeaderboardItem::NumberOrDash(int value) {
    return value > 0 ? std::to_string(value) : std::string("-");
}

UiLeaderboardItem* UiLeaderboardItem::Setup(const Profile& profile) {
    if (auto* l = nicknameLabel.Get()) l->SetText(profile.nickname);
    if (auto* l = scoreLabel.Get()) l->SetText(NumberOrDash(profile.score));
    if (auto* l = rankLabel.Get()) l->SetText(NumberOrDash(profile.rank));
    return this;
}

void UiLeaderboardItem::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "nicknameLabel", nicknameLabel);
    LinkRef(f, linker, "scoreLabel", scoreLabel);
    LinkRef(f, linker, "rankLabel", rankLabel);
}

UiLeaderboard* UiLeaderboard::Setup(const std::string& leaderboardName, std::function<void()> onFailed) {
    if (auto* row = templateRow.Get()) row->GetNode().SetActive(false);
    Dorvek::Loading::Show(1);
    // The reply may come after this panel is gone, so the callback holds a handle and not a plain
    // pointer. The loading sign is still taken down then, and a failure is still reported.
    auto self = engine::HandleOf(this);
    Dorvek::Online::League::GetLeaderboard(
        leaderboardName, 0, 20,
        [self, onFailed = std::move(onFailed)](bool ok, Dorvek::Online::League::Leaderboard board) {
            // Comes before the branches so that success and failure both balance the Show made by
            // Setup.
            Dorvek::Loading::Hide();
            if (!ok) {
                if (auto* popup = Dorvek::GameManager::OpenPopup<Popup_Confirm>())
                    popup->SetupByKey("internet_failed", true, false, nullptr);
                // Runs even when the popup could not be opened.
                if (onFailed) onFailed();
                return;
            }
            if (UiLeaderboard* board_ = self.Get()) board_->Show(board);
        });
    return this;
}

void UiLeaderboard::Show(const Dorvek::Online::League::Leaderboard& board) {
    // Legend rows are never added or removed: with three rows and two entries, the third is filled
    // from a default Profile, which also wipes what an earlier reply left there. Entries beyond
    // the number of rows are not shown.
    for (std::size_t i = 0; i < legends.size(); ++i)
        if (UiLeaderboardItem* row = legends[i].Get())
            row->Setup(i < board.last.size() ? board.last[i] : Profile{});
    UiLeaderboardItem* first = templateRow.Get();
    engine::Node* list = first ? first->GetNode().Parent() : nullptr;
    if (list == nullptr) {
        engine::Log::Error("[Leagues] the leaderboard has no template row: the current list is not shown");
    } else {
        // Child 0 is the template row and stays, since its parent is how the list is found the
        // next time.
        for (std::size_t i = 1; i < list->ChildCount(); ++i) engine::Destroy(list->Child(i));
        for (const Profile& entry : board.current) {
            auto node = engine::Instantiate(rowWidget, list);
            auto* item = node ? node->GetComponent<UiLeaderboardItem>() : nullptr;
            if (item == nullptr) {
                engine::Log::Error("[Leagues] the row widget " + rowWidget +
                                   " has no Leagues.UiLeaderboardItem");
                // Every entry uses the same widget, so the rest would fail alike; one error is
                // logged and the list ends here.
                break;
            }
            node->SetActive(true);
            item->Setup(entry);
        }
    }
    // The panel is shown even when the current list could not be built, so the legends can still
    // be seen.
    MenuPanels::Show(&GetNode(), true);
}

std::vector<UiLeaderboardItem*> UiLeaderboard::CurrentRows() const {
    std::vector<UiLeaderboardItem*> rows;
    UiLeaderboardItem* first = templateRow.Get();
    engine::Node* list = first ? first->GetNode().Parent() : nullptr;
    if (list == nullptr) return rows;
    for (std::size_t i = 1; i < list->ChildCount(); ++i) {
        engine::Node* child = list->Child(i);
        // A row removed by Show can still be among the children for a while and must not count as
        // shown.
        if (child->IsDestroyed()) continue;
        if (auto* item = child->GetComponent<UiLeaderboardItem>()) rows.push_back(item);
    }
    return rows;
}

void UiLeaderboard::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRefs(f, linker, "legends", legends);
    LinkRef(f, linker, "template", templateRow);
    rowWidget = f.value("rowWidget", rowWidget);
}

}  // namespace game::Leagues
