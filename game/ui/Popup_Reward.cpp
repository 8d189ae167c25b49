/*
 * Fills in a reward screen: a title for the rank or league, and a row for each kind of earnings. A
 * caller picks SetupTitles() or SetupLeagueTitle(), which switch each other's blocks off, and
 * gives the amounts to SetupValues(). That hides rows with nothing earned and starts a CountUp()
 * routine for the others. Widgets come from handles linked in ReadFields(), so the setup calls
 * have an effect only once linking is done.
 */
#include "game/ui/Popup_Reward.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Template.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Text.h"
#include "framework/localization/Extensions.h"
#include "framework/ui/LocalText.h"
#include "framework/ui/UiShowHide.h"

namespace game {

DORVEK_COMPONENT(Popup_Reward);

engine::Node* Popup_Reward::titles() const {
    return titles_.Get();
}
engine::Node* Popup_Reward::coins() const {
    return coins_.Get();
}
engine::Node* Popup_Reward::gems() const {
    return gems_.Get();
}
engine::Node* Popup_Reward::keys() const {
    return keys_.Get();
}
engine::Node* Popup_Reward::score() const {
    return score_.Get();
}
Dorvek::Localization::LocalTextUi* Popup_Reward::rankLabel() const {
    return rankLabel_.Get();
}
Dorvek::Localization::LocalTextUi* Popup_Reward::LeagueLabel() const {
    return leagueLabel_.Get();
}
engine::Text* Popup_Reward::coinsLabel() const {
    return coinsLabel_.Get();
}
engine::Text* Popup_Reward::gemsLabel() const {
    return gemsLabel_.Get();
}
engine::Text* Popup_Reward::keysLabel() const {
    return keysLabel_.Get();
}
engine::Text* Popup_Reward::scoreLabel() const {
    return scoreLabel_.Get();
}

void Popup_Reward::SetupTitles(int rank) {
    // The league label's parent is the whole block, so hiding it takes any decoration around the
    // label along.
    if (auto* league = LeagueLabel())
        if (engine::Node* block = league->GetNode().Parent()) block->SetActive(false);
    if (engine::Node* t = titles()) {
        // Ranks 0, 1 and 2 show the child of the same index; any other rank shows child 3, the
        // general title. The children's order in the template therefore matters.
        const std::size_t shown = rank >= 0 && rank <= 2 ? std::size_t(rank) : 3;
        for (std::size_t i = 0; i < t->ChildCount(); ++i) t->Child(i)->SetActive(i == shown);
    }
    // `rank` counts from 0; players read places from 1, as the ranking panel shows them.
    if (rank > 2 || rank < 0)
        if (auto* label = rankLabel())
            label->SetFormatedText({rank < 0 ? std::string("-") : std::to_string(rank + 1)});
    // Only this title starts the timer; SetupLeagueTitle() starts none, which is why a league
    // reward stays open.
    DelayCall(kAutoCloseSeconds, [this] { Back(); });
}

void Popup_Reward::SetupLeagueTitle(const std::string& leagueName, int rank) {
    if (engine::Node* t = titles())
        for (std::size_t i = 0; i < t->ChildCount(); ++i) t->Child(i)->SetActive(false);
    if (auto* league = LeagueLabel()) {
        if (engine::Node* block = league->GetNode().Parent()) block->SetActive(true);
        // The rank is printed as given, without the +1 of SetupTitles(), so callers pass the
        // number players should read.
        league->SetFormatedText({std::to_string(rank), leagueName});
    }
}

void Popup_Reward::SetupValue(engine::Node* row, engine::Text* label, int amount) {
    if (!row) return;
    // Zero and negative amounts hide the row, so no count is started for them.
    if (amount <= 0) {
        row->SetActive(false);
        return;
    }
    row->SetActive(true);
    // The count spans many frames, so it gets a handle rather than a pointer that could dangle if
    // the label is destroyed.
    if (label) StartRoutine(CountUp(engine::HandleOf(label), amount));
}

void Popup_Reward::SetupValues(int coinsValue, int gemsValue, int keysValue, int scoreValue) {
    SetupValue(coins(), coinsLabel(), coinsValue);
    SetupValue(gems(), gemsLabel(), gemsValue);
    SetupValue(keys(), keysLabel(), keysValue);
    SetupValue(score(), scoreLabel(), scoreValue);
}

engine::Task<> Popup_Reward::CountUp(engine::Handle<engine::Text> labelRef, int amount) {
    auto* first = labelRef.Get();
    if (!first) co_return;
    // The label's initial text is the format for the number. It is read once, before the first
    // write replaces it, so the label must still hold the format when the count starts.
    const std::string format = first->GetText();
    float t = 0.0f;
    while (true) {
        co_await engine::EndOfFrame();
        // Fetched again after each wait, since the label may have gone in the meantime. Time is
        // tested before it advances, so the frame that reaches 1 still writes the final amount and
        // the loop ends on the next pass.
        auto* label = labelRef.Get();
        if (!label || t >= 1.0f) break;
        t += engine::Time::DeltaTime();
        // Halves round to even, so the count lands exactly on the amount at t = 1.
        const double shown = std::nearbyint(double(std::clamp(t, 0.0f, 1.0f)) * double(amount));
        label->SetText(Dorvek::Localization::Extensions::Persian(
            Dorvek::Localization::FormatText(format, {std::to_string(static_cast<long long>(shown))})));
    }
}

void Popup_Reward::OnStart() {
    Dorvek::UiShowHide::ShowAll(GetNode());
}

void Popup_Reward::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    auto p = [&](const char* key) { return f.value(key, std::string()); };
    const std::string titles = p("titles"), rank = p("rankLabel"), league = p("LeagueLabel"),
                      coins = p("coins"), gems = p("gems"), keys = p("keys"), score = p("score"),
                      coinsL = p("coinsLabel"), gemsL = p("gemsLabel"), keysL = p("keysLabel"),
                      scoreL = p("scoreLabel");
    // The path strings, which share names with the accessors, are copied into the closure because
    // it runs after this method returns. The linker is held by reference and must live until then.
    linker.Defer([=, this, &linker] {
        titles_ = linker.NodeAt(titles);
        coins_ = linker.NodeAt(coins);
        gems_ = linker.NodeAt(gems);
        keys_ = linker.NodeAt(keys);
        score_ = linker.NodeAt(score);
        rankLabel_ = linker.ComponentAt<Dorvek::Localization::LocalTextUi>(rank);
        leagueLabel_ = linker.ComponentAt<Dorvek::Localization::LocalTextUi>(league);
        coinsLabel_ = linker.ComponentAt<engine::Text>(coinsL);
        gemsLabel_ = linker.ComponentAt<engine::Text>(gemsL);
        keysLabel_ = linker.ComponentAt<engine::Text>(keysL);
        scoreLabel_ = linker.ComponentAt<engine::Text>(scoreL);
    });
}

}  // namespace game
