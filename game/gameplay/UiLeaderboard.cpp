/*
 * Polls the session's players and the current mission and writes them into the linked labels,
 * images and rows. ReadFields links the references; routines started by OnStart and OnEnable then
 * call the two Refresh methods about twice a second. The panel hands a player to each row, while a
 * reward row finds its own player by rank, so both rely on the order of PlayInfo::players. Texts
 * go through ShapedLabel, which drops a repeated string before it is shaped.
 */
#include "game/gameplay/UiLeaderboard.h"

#include <algorithm>

#include "engine/assets/TemplateRefs.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/localization/Extensions.h"
#include "framework/localization/LocalKit.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/RewardLogic.h"
#include "game/session/PlayInfo.h"

namespace game {

DORVEK_COMPONENT(UiLeaderboard);
DORVEK_COMPONENT(UiLeaderboardItem);
DORVEK_COMPONENT(UiLeaderboardReward);

using Dorvek::Localization::Extensions;
using Dorvek::Localization::LocalKit;

namespace {
// Fills the numbered marks in turn: "{0}/{1}" with "3" and "0" gives "3/0". The search resumes
// behind the inserted text, so an argument that contains its own mark is not expanded again and
// the loop ends.
std::string Format(std::string text, const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string mark = "{" + std::to_string(i) + "}";
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + args[i].size()))
            text.replace(at, mark.size(), args[i]);
    }
    return text;
}
}  // namespace

void ShapedLabel::Set(engine::Text* text, std::string_view source) {
    // The label object is part of the cache key, so the same string is still written when another
    // text is passed. A null text leaves the cache as it was, and the first real text is written
    // even when the source is empty.
    if (text == nullptr || (text == shown_ && source == source_)) return;
    shown_ = text;
    source_.assign(source);
    // Scores and times tick all the time: a text of digits only becomes Persian digits in the kept
    // buffer, which is what shaping makes of it, without shaping's temporary strings.
    const bool digits = !source.empty() && std::all_of(source.begin(), source.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
    // An empty string, a sign or a decimal point takes this general path; only plain runs of 0 to
    // 9 take the short one.
    if (!digits) {
        text->SetText(Extensions::Persian(source));
        return;
    }
    shaped_.clear();
    for (const char c : source) {
        // These code points need two UTF-8 bytes. For '5' the digit is 0x6F5: the upper bits 0x1B
        // give 0xDB and the lower six, 0x35, give 0xB5.
        const unsigned digit = 0x6F0u + unsigned(c - '0');  // EXTENDED ARABIC-INDIC DIGIT
        shaped_.push_back(char(0xC0u | (digit >> 6)));
        shaped_.push_back(char(0x80u | (digit & 0x3Fu)));
    }
    text->SetText(shaped_);
}

void UiLeaderboardItem::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "displayName", displayName);
    LinkRef(f, linker, "displayScore", displayScore);
}

void UiLeaderboardItem::UpdateVisual(const Player& player) {
    if (player.meta.name.empty())
        nameLabel.Set(displayName.Get(), player.meta.Name());
    else
        nameLabel.Set(displayName.Get(), player.meta.name);  // no copy of a name that is set
    scoreLabel.Set(displayScore.Get(), player.stats.Score);
}

void UiLeaderboard::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "title", title);
    LinkRef(f, linker, "timeLabel", timeLabel);
    LinkRef(f, linker, "timeParent", timeParent);
    LinkRefs(f, linker, "items", items);
}

float UiLeaderboard::PanelHeight(std::size_t players) {
    // One row more than there are players, up to MaxRows. Three players give 4 * 28 = 112; eight
    // or more stay at 9 * 28 = 252.
    return static_cast<float>(std::min<std::size_t>(players + 1, MaxRows)) * RowHeight;
}

void UiLeaderboard::OnStart() {
    StartRoutine(Loop());
}

engine::Task<> UiLeaderboard::Loop() {
    while (true) {
        // Catching inside the loop keeps the routine alive: one refresh that throws is logged and
        // the next pass still runs.
        try {
            Refresh();
        } catch (const std::exception& e) {
            engine::Log::Exception("[UiLeaderboard] refresh failed", e);
        }
        co_await engine::WaitSeconds(0.5);
    }
}

void UiLeaderboard::Refresh() {
    const GameMission* m = GameMissionLogic::Current();
    // Without a current mission the panel shows the waiting state.
    const MissionType type = m ? m->Type : MissionType::WaitForPlayers;
    const auto& players = PlayInfo::players;
    // The title's text is looked up again only when what it says changes.
    const bool titleChanged =
        type != titleType_ || players.size() != titlePlayers_ || LocalKit::LanguageIndex() != titleLanguage_;
    // The values just compared are kept for the next pass. titlePlayers_ starts at size_t(-1),
    // which no real count reaches, so the first pass builds the title.
    titleType_ = type;
    titlePlayers_ = players.size();
    titleLanguage_ = LocalKit::LanguageIndex();
    // Left empty when nothing changed; it is read only under titleChanged.
    const std::string key = titleChanged ? "mission_" + std::string(MissionTypeName(type)) : std::string();
    if (type != MissionType::WaitForPlayers) {
        if (auto* n = timeParent.Get()) n->SetActive(true);
        timeText.Set(timeLabel.Get(), std::to_string(GameMissionLogic::RemainedTime()));
        if (titleChanged) titleText.Set(title.Get(), LocalKit::Get(key));
    } else {
        if (auto* n = timeParent.Get()) n->SetActive(false);
        if (titleChanged)
            titleText.Set(title.Get(), Format(LocalKit::Get(key), {std::to_string(players.size()), "0"}));
    }
    // Rows and players are matched by index. With six rows and four players, rows 4 and 5 are
    // switched off, as is a row whose player entry is null; players beyond the last row are not
    // listed.
    for (std::size_t i = 0; i < items.size(); ++i) {
        UiLeaderboardItem* row = items[i].Get();
        if (row == nullptr) continue;
        const bool used = i < players.size() && players[i];
        // Filled before the row is switched on, so that it does not appear with an earlier
        // player's text.
        if (used) row->UpdateVisual(*players[i]);
        row->GetNode().SetActive(used);
    }
    if (auto* rect = GetNode().GetComponent<engine::RectTransform>())
        rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, PanelHeight(players.size()));
}

void UiLeaderboardReward::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    // A template without a rank keeps the current value, 0 by default, which is the first player.
    rank = f.value("rank", rank);
    LinkRef(f, linker, "coinsImage", coinsImage);
    LinkRef(f, linker, "coinsLabel", coinsLabel);
    LinkRef(f, linker, "goldsImage", goldsImage);
    LinkRef(f, linker, "goldsLabel", goldsLabel);
    LinkRef(f, linker, "keysImage", keysImage);
    LinkRef(f, linker, "keysLabel", keysLabel);
    LinkRef(f, linker, "scoreImage", scoreImage);
    LinkRef(f, linker, "scoreLabel", scoreLabel);
}

void UiLeaderboardReward::OnEnable() {
    layoutGroup = engine::HandleOf(GetNode().GetComponent<engine::HorizontalLayoutGroup>());
    // A loop from an earlier enable may still be waiting out its half second when the row is
    // enabled again. Stopping it first keeps two loops from refreshing the same row.
    if (routine_ != 0) StopRoutine(routine_);
    routine_ = StartRoutine(Loop());
}

engine::Task<> UiLeaderboardReward::Loop() {
    bool first = true;
    while (IsActiveAndEnabled()) {
        Refresh(first);
        first = false;
        co_await engine::WaitRealtime(0.5);
    }
    // The loop ended by itself, so the id is cleared and the next OnEnable has nothing to stop.
    routine_ = 0;
}

UiLeaderboardReward::Shown UiLeaderboardReward::Compute() const {
    Shown s;
    const auto& players = PlayInfo::players;
    // The rank is a zero-based index. The negative test comes first because the cast to size_t
    // below would turn -1 into a huge index.
    if (rank < 0 || rank >= static_cast<int>(players.size())) return s;
    const auto& p = players[static_cast<std::size_t>(rank)];
    // An empty slot or a score that is not positive leaves the amounts at zero, which hides the
    // images and labels in Refresh.
    if (!p || p->stats.score <= 0.0f) return s;
    const RewardLogic::Rewards r = RewardLogic::ComputeRewardsByRank(rank);
    s.coins = r.coins;
    s.golds = r.gems;
    s.keys = r.keys;
    s.score = r.score;
    return s;
}

void UiLeaderboardReward::Refresh(bool firstCycle) {
    auto* layout = layoutGroup.Get();
    // The spacing nudge makes the layout rebuild on every cycle.
    if (layout && !firstCycle) layout->spacing = 1.5f;
    const Shown s = Compute();
    // An image and its label are shown together, and only for a positive amount. The text is
    // written even while hidden, so it is current when the label returns.
    auto show = [](engine::Handle<engine::Image>& image, engine::Handle<engine::Text>& label,
                   ShapedLabel& text, int value) {
        if (auto* i = image.Get()) i->GetNode().SetActive(value > 0);
        if (auto* t = label.Get()) {
            t->GetNode().SetActive(value > 0);
            text.Set(t, std::to_string(value));
        }
    };
    show(coinsImage, coinsLabel, coinsText, s.coins);
    show(goldsImage, goldsLabel, goldsText, s.golds);
    show(keysImage, keysLabel, keysText, s.keys);
    show(scoreImage, scoreLabel, scoreText, s.score);
    // Differs slightly from the 1.5f set at the top of the next cycle, so both assignments change
    // the value from then on. The first cycle makes only this one.
    if (layout) layout->spacing = 1.50001f;
}

}  // namespace game
