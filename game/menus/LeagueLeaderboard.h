#pragma once
// The league leaderboard of the leagues screen: a fixed set of rows for last period's winners (the
// legends) and the current list, one row per entry built from a row widget under the list's parent.
// Registered as "Leagues.UiLeaderboard" and "Leagues.UiLeaderboardItem".

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Handle.h"
#include "framework/Base.h"
#include "framework/online/Online.h"

namespace engine {
class Node;
}
namespace Dorvek::Localization {
class LocalTextUi;
}

namespace game::Leagues {

using Profile = Dorvek::Online::League::Profile;

class UiLeaderboardItem : public Dorvek::Base {
  public:
    engine::Handle<Dorvek::Localization::LocalTextUi> nicknameLabel, scoreLabel, rankLabel;

    // Shows one entry; a score or rank of 0 or less reads "-". A missing label is skipped.
    UiLeaderboardItem* Setup(const Profile& profile);
    static std::string NumberOrDash(int value);

    // "nicknameLabel", "scoreLabel", "rankLabel": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

class UiLeaderboard : public Dorvek::Base {
  public:
    std::vector<engine::Handle<UiLeaderboardItem>> legends;
    // The hidden first child of the current list's parent; every entry is a fresh row of `rowWidget`.
    engine::Handle<UiLeaderboardItem> templateRow;
    std::string rowWidget = "Widgets/LeaderboardRow";

    // Loads `leaderboardName` (the first 20 places) and shows it; on failure tells the player and
    // calls `onFailed`.
    UiLeaderboard* Setup(const std::string& leaderboardName, std::function<void()> onFailed);
    // Fills the rows from a reply (tests call it directly).
    void Show(const Dorvek::Online::League::Leaderboard& board);
    // The rows of the current list now shown (the template row excluded).
    std::vector<UiLeaderboardItem*> CurrentRows() const;

    // "legends" (paths), "template" (path), "rowWidget" (template path).
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game::Leagues
