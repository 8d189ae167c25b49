/*
 * Moves panels between a resting pose and their start and hide poses. Show and Hide set the flag
 * and the delay and store a function that prepares the move; OnUpdate counts the delay down, runs
 * that function, then advances the timer from 0 to 1 while Pose blends current into destination.
 * OnCreate must come first, as it captures the resting pose the moves are measured from. Enabled
 * panels share a registry that ShowAll and HideAll walk, and presets come from an asset loaded on
 * first use.
 */
#include "framework/ui/UiShowHide.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace Dorvek {

DORVEK_COMPONENT(UiShowHide);

// ---- Curve -----------------------------------------------------------------------------------------

Curve::Curve(std::vector<Key> keys) : keys_(std::move(keys)) {
    // Evaluate reads the first and last key unconditionally, so the list must not be empty.
    if (keys_.empty()) keys_ = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    // Evaluate needs ascending times. The stable sort keeps keys of equal time in their given
    // order, which allows a jump: at that time the first one's value applies, just after it the
    // last one's.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

float Curve::Evaluate(float t) const {
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // Finds the first key at or after t and blends from the one before it. With keys (0, 0), (0.5,
    // 1) and (1, 0.8), t = 0.75 gives k = 0.5 and the value 0.9.
    for (std::size_t i = 1; i < keys_.size(); ++i) {
        if (t <= keys_[i].time) {
            const Key& a = keys_[i - 1];
            const Key& b = keys_[i];
            const float span = b.time - a.time;
            const float k = span > 0.0f ? (t - a.time) / span : 1.0f;
            return a.value + (b.value - a.value) * k;
        }
    }
    return keys_.back().value;
}

Curve Curve::FromJson(const engine::Json& j) {
    if (j.is_string()) {
        const std::string name = j.get<std::string>();
        std::function<float(float)> f;
        if (name == "easeOut") f = [](float t) { return 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t); };
        if (name == "easeIn") f = [](float t) { return t * t * t; };
        if (name == "easeInOut")
            f = [](float t) { return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2; };
        if (name == "backOut")
            f = [](float t) {
                // With c3 one larger than c1 the curve starts at 0, since 1 - c3 + c1 = 0. At t =
                // 0.5 it is already about 1.09, past its end value of 1.
                const float c1 = 1.70158f, c3 = c1 + 1.0f;
                return 1.0f + c3 * std::pow(t - 1.0f, 3.0f) + c1 * std::pow(t - 1.0f, 2.0f);
            };
        // "linear" has no function above and ends here, as does an unknown name; both get the
        // straight line.
        if (!f) return Curve();
        std::vector<Key> keys;
        // Samples the function into 25 keys, between which Evaluate is linear. For "easeOut" key
        // 12 is (0.5, 0.875).
        for (int i = 0; i <= 24; ++i) {
            const float t = float(i) / 24.0f;
            keys.push_back({t, f(t)});
        }
        return Curve(std::move(keys));
    }
    if (j.is_array()) {
        std::vector<Key> keys;
        for (const auto& k : j)
            if (k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number())
                keys.push_back({k[0].get<float>(), k[1].get<float>()});
        if (!keys.empty()) return Curve(std::move(keys));
    }
    return Curve();
}

// ---- UiShowHideConfig ------------------------------------------------------------------------------

namespace {

std::unique_ptr<UiShowHideConfig>& ConfigSlot() {
    static std::unique_ptr<UiShowHideConfig> slot;
    return slot;
}

// Holds plain pointers without owning them; OnEnable adds a panel and OnDisable takes it out.
std::vector<UiShowHide*>& Registry() {
    static std::vector<UiShowHide*> all;
    return all;
}

// A missing key leaves its argument as it was, so the caller's defaults hold. A curve that is
// present but unreadable is replaced by the straight line.
void ReadMovement(const engine::Json& j, float& delay, Curve& curve, glm::vec3& direction, glm::vec3& scale,
                  float& alpha) {
    if (!j.is_object()) return;
    if (j.contains("delay") && j["delay"].is_number()) delay = j["delay"].get<float>();
    if (j.contains("curve")) curve = Curve::FromJson(j["curve"]);
    if (j.contains("direction")) direction = engine::JsonVec3(j["direction"], direction);
    if (j.contains("scale")) scale = engine::JsonVec3(j["scale"], scale);
    if (j.contains("alpha") && j["alpha"].is_number()) alpha = j["alpha"].get<float>();
}

}  // namespace

// Ids 3, 0 and -1 become 3, 4 and 5; with no positive id the numbering starts at 1.
void UiShowHideConfig::AssignMissingIds() {
    int maxId = 0;
    for (const auto& c : configs) maxId = std::max(maxId, c.id);
    for (auto& c : configs)
        if (c.id <= 0) c.id = ++maxId;
}

UiShowHideConfig UiShowHideConfig::FromJson(const engine::Json& j) {
    UiShowHideConfig cfg;
    if (!j.is_object() || !j.contains("configs") || !j["configs"].is_array()) return cfg;
    for (const auto& e : j["configs"]) {
        if (!e.is_object()) continue;
        State s;
        s.name = e.value("name", std::string());
        ReadMovement(e, s.delay, s.curve, s.direction, s.scale, s.alpha);
        if (e.contains("id") && e["id"].is_number_integer()) s.id = e["id"].get<int>();
        cfg.configs.push_back(std::move(s));
    }
    return cfg;
}

UiShowHideConfig* UiShowHideConfig::Instance() {
    auto& slot = ConfigSlot();
    if (!slot) {
        // The slot is filled before reading, so a missing asset leaves an empty preset list that
        // is kept: the warning comes once and the file is not tried again.
        slot = std::make_unique<UiShowHideConfig>();
        if (auto json = engine::Assets::ReadJson(std::string("Configs/") + kAssetName))
            *slot = FromJson(*json);
        else
            engine::Log::Warning("[UiShowHide] Configs/UiShowHideConfig is missing; no presets");
    }
    return slot.get();
}

// Destroys the old presets, so pointers from GetStateById end here. Passing null makes the next
// Instance() read the asset again.
void UiShowHideConfig::SetInstanceForTests(std::unique_ptr<UiShowHideConfig> config) {
    ConfigSlot() = std::move(config);
}

const UiShowHideConfig::State* UiShowHideConfig::GetStateById(int id, const State* defaultState) {
    if (id <= 0) return defaultState;
    UiShowHideConfig* cfg = Instance();
    if (!cfg) return defaultState;
    for (const auto& s : cfg->configs)
        if (s.id == id) return &s;
    return defaultState;
}

// ---- UiShowHide ------------------------------------------------------------------------------------

float UiShowHide::GetConfigById(Config& config, int id) {
    const UiShowHideConfig::State* preset = UiShowHideConfig::GetStateById(id, nullptr);
    if (!preset) return config.delay;
    config.curve = preset->curve;
    config.direction = preset->direction;
    config.scale = preset->scale;
    config.alpha = preset->alpha;
    // The preset's delay is added to the result but not stored in config, because Show and Hide
    // call this each time and it would pile up. An own delay of 0.2 and a preset's 0.3 give 0.5 on
    // every call.
    return config.delay + preset->delay;
}

const std::vector<UiShowHide*>& UiShowHide::All() {
    return Registry();
}

engine::CanvasGroup* UiShowHide::Group() {
    auto* g = GetNode().GetComponent<engine::CanvasGroup>();
    if (!g) g = GetNode().AddComponent<engine::CanvasGroup>();
    return g;
}

UiShowHide::State UiShowHide::Capture() const {
    State s;
    if (auto* g = GetNode().GetComponent<engine::CanvasGroup>()) s.alpha = g->Alpha();
    if (auto* rt = GetNode().GetComponent<engine::RectTransform>())
        s.position = glm::vec3(rt->AnchoredPosition(), 0.0f);
    s.scale = GetNode().GetTransform().LocalScale();
    return s;
}

// A curve may go past 1: moving from -600 to 0 with a = 1.1 reaches 60 before it settles. Position
// and scale follow that, while opacity uses a clamped factor to stay between its two ends.
void UiShowHide::Pose() {
    const float a = curve_ ? curve_->Evaluate(std::clamp(timer, 0.0f, 1.0f)) : std::clamp(timer, 0.0f, 1.0f);
    if (auto* rt = GetNode().GetComponent<engine::RectTransform>()) {
        const glm::vec3 p = current.position + a * (destination.position - current.position);
        rt->SetAnchoredPosition(glm::vec2(p.x, p.y));
    }
    GetNode().GetTransform().SetLocalScale(current.scale + a * (destination.scale - current.scale));
    Group()->SetAlpha(current.alpha + std::clamp(a, 0.0f, 1.0f) * (destination.alpha - current.alpha));
}

void UiShowHide::OnCreate() {
    engine::CanvasGroup* group = Group();
    GetConfigById(startConfig, startConfigId);
    // Must be read before Pose below moves the panel, or the layout pose would be lost.
    initiate = current = Capture();
    destination.position = initiate.position - startConfig.direction * kOffsetUnits;
    destination.scale = startConfig.scale;
    destination.alpha = startConfig.alpha;
    // Pose works from this copy, so a running move keeps its curve when a config is changed.
    curveStorage_ = startConfig.curve;
    curve_ = &curveStorage_;
    group->SetBlocksRaycasts(false);
    // A finished timer makes Pose apply the curve's end at once instead of animating.
    timer = 1.0f;
    Pose();
    endFunc_ = [] {};
}

void UiShowHide::OnStart() {
    switch (autoShow) {
        case AutoShow::ThisAndChildren:
            ShowAll(GetNode());
            break;
        case AutoShow::This:
            Show();
            break;
        case AutoShow::Off:
            break;
    }
}

void UiShowHide::OnEnable() {
    Registry().push_back(this);
}
void UiShowHide::OnDisable() {
    std::erase(Registry(), this);
}

void UiShowHide::Show() {
    if (isShowing) return;
    isShowing = true;
    delayTime = GetConfigById(startConfig, startConfigId);
    // Runs from OnUpdate once the delay is over, and replaces a hide that is still waiting. The
    // move starts from the start pose, wherever the panel is at that moment.
    showhideFunc_ = [this] {
        Group()->SetBlocksRaycasts(true);
        current.position = initiate.position - startConfig.direction * kOffsetUnits;
        current.scale = startConfig.scale;
        current.alpha = startConfig.alpha;
        destination = initiate;
        curveStorage_ = startConfig.curve;
        curve_ = &curveStorage_;
        timer = 0.0f;
        endFunc_ = [] {};
    };
}

float UiShowHide::Hide() {
    if (!isShowing) return 0.0f;
    isShowing = false;
    delayTime = GetConfigById(hideConfig, hideConfigId);
    // Touches stop at the call, before the delay; Show turns them on only when its move begins.
    Group()->SetBlocksRaycasts(false);
    showhideFunc_ = [this] {
        // Captured when the delay ends, so a show still under way runs on meanwhile and the hide
        // leaves from the pose it has reached.
        current = Capture();
        destination.position = initiate.position + hideConfig.direction * kOffsetUnits;
        destination.scale = hideConfig.scale;
        destination.alpha = hideConfig.alpha;
        curveStorage_ = hideConfig.curve;
        curve_ = &curveStorage_;
        timer = 0.0f;
        endFunc_ = nullptr;
    };
    return delayTime + 0.5f;
}

bool UiShowHide::Visible() const {
    auto* g = GetNode().GetComponent<engine::CanvasGroup>();
    return g && g->Interactable();
}

void UiShowHide::SetVisible(bool visible) {
    if (visible)
        Show();
    else
        Hide();
}

// The timer step comes before the delay step, so a move prepared in this frame is first posed in
// the next one. Even with no delay, Show and Hide take effect here and not in the call.
void UiShowHide::OnUpdate() {
    const float dt = engine::Time::UnscaledDeltaTime();
    if (timer < 1.0f) {
        timer += dt;
        Pose();
        if (timer >= 1.0f && endFunc_) {
            auto f = std::move(endFunc_);
            endFunc_ = nullptr;
            f();
        }
    }
    if (showhideFunc_) {
        delayTime -= dt;
        if (delayTime <= 0.0f) {
            // Moved out and cleared before the call, so the function stays alive while it runs and
            // anything stored by it is not wiped afterwards.
            auto f = std::move(showhideFunc_);
            showhideFunc_ = nullptr;
            f();
        }
    }
}

void UiShowHide::ShowAll(engine::Node& parent) {
    // Walks a copy, so a change to the registry during the calls cannot upset the loop.
    for (UiShowHide* s : std::vector<UiShowHide*>(Registry()))
        if (&s->GetNode() == &parent || s->GetNode().IsDescendantOf(&parent)) s->Show();
}

float UiShowHide::HideAll(engine::Node& parent) {
    float longest = 0.0f;
    // Panels that were not showing return 0 and do not lengthen the result; returns of 0.7 and 0.5
    // give 0.7.
    for (UiShowHide* s : std::vector<UiShowHide*>(Registry()))
        if (&s->GetNode() == &parent || s->GetNode().IsDescendantOf(&parent))
            longest = std::max(longest, s->Hide());
    return longest;
}

void UiShowHide::SetVisible(engine::Node& parent, bool visible) {
    if (visible)
        ShowAll(parent);
    else
        HideAll(parent);
}

void UiShowHide::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    if (f.contains("autoShow")) {
        const auto& a = f["autoShow"];
        // Clamped to the enum's range, so 7 becomes ThisAndChildren.
        if (a.is_number_integer()) autoShow = AutoShow(std::clamp(a.get<int>(), 0, 2));
        if (a.is_string()) {
            const std::string s = a.get<std::string>();
            if (s == "This") autoShow = AutoShow::This;
            if (s == "ThisAndChildren") autoShow = AutoShow::ThisAndChildren;
        }
    }
    // Only the ids are stored here; the presets are applied later through GetConfigById and then
    // override the curve, direction, scale and alpha read below.
    startConfigId = f.value("startConfigId", startConfigId);
    hideConfigId = f.value("hideConfigId", hideConfigId);
    if (f.contains("startConfig"))
        ReadMovement(f["startConfig"], startConfig.delay, startConfig.curve, startConfig.direction,
                     startConfig.scale, startConfig.alpha);
    if (f.contains("hideConfig"))
        ReadMovement(f["hideConfig"], hideConfig.delay, hideConfig.curve, hideConfig.direction,
                     hideConfig.scale, hideConfig.alpha);
}

}  // namespace Dorvek
