/*
 * Fills a reward popup with a heading, for a finishing place or a league, and up to four amounts
 * that count up. The caller picks SetupTitles or SetupLeagueTitle for the heading and SetupValues
 * for the amounts. ReadFields stores weak references to the parts and the accessors lock them on
 * each use, so a part that is absent or destroyed comes back as null and is skipped. Of the two
 * heading methods, SetupTitles also starts the timer that closes the popup.
 */
#include "game/menus/Popup_Reward.h"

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

namespace {
// Gives null both for a node that has been freed and for one marked destroyed but still held
// somewhere. The returned pointer does not keep the node alive, so use it at once and lock again
// after a wait.
engine::Node* LockNode(const std::weak_ptr<engine::Node>& w) {
    auto n = w.lock();
    return n && !n->IsDestroyed() ? n.get() : nullptr;
}
// The cast is unchecked: T must be the type the reference was made from, which ReadFields ensures
// by pairing each label with one component type.
template <typename T>
T* LockAs(const std::weak_ptr<engine::Component>& w) {
    auto c = w.lock();
    return c && !c->IsDestroyed() ? static_cast<T*>(c.get()) : nullptr;
}
}  // namespace

engine::Node* Popup_Reward::titles() const {
    return LockNode(titles_);
}
engine::Node* Popup_Reward::coins() const {
    return LockNode(coins_);
}
engine::Node* Popup_Reward::gems() const {
    return LockNode(gems_);
}
engine::Node* Popup_Reward::keys() const {
    return LockNode(keys_);
}
engine::Node* Popup_Reward::score() const {
    return LockNode(score_);
}
Dorvek::Localization::LocalTextUi* Popup_Reward::rankLabel() const {
    return LockAs<Dorvek::Localization::LocalTextUi>(rankLabel_);
}
Dorvek::Localization::LocalTextUi* Popup_Reward::LeagueLabel() const {
    return LockAs<Dorvek::Localization::LocalTextUi>(leagueLabel_);
}
engine::Text* Popup_Reward::coinsLabel() const {
    return LockAs<engine::Text>(coinsLabel_);
}
engine::Text* Popup_Reward::gemsLabel() const {
    return LockAs<engine::Text>(gemsLabel_);
}
engine::Text* Popup_Reward::keysLabel() const {
    return LockAs<engine::Text>(keysLabel_);
}
engine::Text* Popup_Reward::scoreLabel() const {
    return LockAs<engine::Text>(scoreLabel_);
}

// The child order of the titles node matters: children 0 to 2 belong to ranks 0 to 2, and child 3
// serves any other rank, negatives included. Rank 1 shows child 1 alone; rank 7 shows child 3 and
// puts 7 into the rank label.
void Popup_Reward::SetupTitles(int rank) {
    // Hides the label's parent, so whatever else sits under that node disappears with the label.
    if (auto* league = LeagueLabel())
        if (engine::Node* block = league->GetNode().Parent()) block->SetActive(false);
    if (engine::Node* t = titles()) {
        const std::size_t shown = rank >= 0 && rank <= 2 ? std::size_t(rank) : 3;
        for (std::size_t i = 0; i < t->ChildCount(); ++i) t->Child(i)->SetActive(i == shown);
    }
    if (rank > 2 || rank < 0)
        if (auto* label = rankLabel()) label->SetFormatedText({std::to_string(rank)});
    DelayCall(kAutoCloseSeconds, [this] { Back(); });
}

// Hides all the place titles, so the league block is the one heading left, and passes the rank
// first and the league name second to the label's format.
void Popup_Reward::SetupLeagueTitle(const std::string& leagueName, int rank) {
    if (engine::Node* t = titles())
        for (std::size_t i = 0; i < t->ChildCount(); ++i) t->Child(i)->SetActive(false);
    if (auto* league = LeagueLabel()) {
        if (engine::Node* block = league->GetNode().Parent()) block->SetActive(true);
        league->SetFormatedText({std::to_string(rank), leagueName});
    }
}

// An amount of zero or less hides the whole row. A row without a label is still shown, just
// without a count.
void Popup_Reward::SetupValue(engine::Node* row, engine::Text* label, int amount) {
    if (!row) return;
    if (amount <= 0) {
        row->SetActive(false);
        return;
    }
    row->SetActive(true);
    if (label) StartRoutine(CountUp(label->shared_from_this(), amount));
}

void Popup_Reward::SetupValues(int coinsValue, int gemsValue, int keysValue, int scoreValue) {
    SetupValue(coins(), coinsLabel(), coinsValue);
    SetupValue(gems(), gemsLabel(), gemsValue);
    SetupValue(keys(), keysLabel(), keysValue);
    SetupValue(score(), scoreLabel(), scoreValue);
}

// Counts for about one second whatever the amount, adding up frame times: for 250, t = 0.5 shows
// 125. The label may be destroyed during the count, so it is held weakly and locked again after
// each wait.
engine::Task<> Popup_Reward::CountUp(std::weak_ptr<engine::Component> labelRef, int amount) {
    auto* first = LockAs<engine::Text>(labelRef);
    if (!first) co_return;
    // The label's own text is the format, so it must be read before the first SetText below
    // overwrites the placeholder.
    const std::string format = first->GetText();
    float t = 0.0f;
    while (true) {
        co_await engine::EndOfFrame();
        auto* label = LockAs<engine::Text>(labelRef);
        // The test comes before the step, so the frame on which t passes 1 still draws the full
        // amount and the loop ends one frame later.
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
    // The paths are captured by value because these locals end with this method. The linker is
    // captured by reference, so it must outlive the deferred call.
    linker.Defer([=, this, &linker] {
        // An empty or unresolved path gives an empty reference, which lets a popup leave out parts
        // it does not have.
        auto node = [&](const std::string& path) {
            engine::Node* n = path.empty() ? nullptr : linker.FindNode(path);
            return n ? std::weak_ptr<engine::Node>(n->shared_from_this()) : std::weak_ptr<engine::Node>();
        };
        // The unnamed pointer exists only so that the compiler can deduce T; callers pass a typed
        // null.
        auto comp = [&]<typename T>(const std::string& path, T*) {
            T* c = path.empty() ? nullptr : linker.FindComponent<T>(path);
            return c ? std::weak_ptr<engine::Component>(c->shared_from_this())
                     : std::weak_ptr<engine::Component>();
        };
        titles_ = node(titles);
        coins_ = node(coins);
        gems_ = node(gems);
        keys_ = node(keys);
        score_ = node(score);
        rankLabel_ = comp(rank, static_cast<Dorvek::Localization::LocalTextUi*>(nullptr));
        leagueLabel_ = comp(league, static_cast<Dorvek::Localization::LocalTextUi*>(nullptr));
        coinsLabel_ = comp(coinsL, static_cast<engine::Text*>(nullptr));
        gemsLabel_ = comp(gemsL, static_cast<engine::Text*>(nullptr));
        keysLabel_ = comp(keysL, static_cast<engine::Text*>(nullptr));
        scoreLabel_ = comp(scoreL, static_cast<engine::Text*>(nullptr));
    });
}

}  // namespace game
