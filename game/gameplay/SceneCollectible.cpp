/*
 * Runs the pick-up cycle of a coin and credits what it is worth. A trigger from a car starts
 * Rebirth, which hides the coin, plays its effects, waits and brings it back, while OnCollected
 * lets the subclass decide the credit. The collected flag links the two ends: it blocks further
 * triggers until Rebirth clears it. Effect targets are optional and are looked up once the
 * template is linked.
 */
#include "game/gameplay/SceneCollectible.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "game/gameplay/CarOwner.h"
#include "game/profile/Profile.h"
#include "game/session/PlayInfo.h"
#include "game/session/Player.h"

namespace game {

DORVEK_COMPONENT(SceneCollectible_Resources);

namespace {
constexpr int kSparkles = 28;
}  // namespace

void SceneCollectible::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    // A negative time becomes 0.
    rebornTime = std::max(0, f.value("rebornTime", rebornTime));
    const std::string toggle = f.value("toggle", std::string());
    const std::string sound = f.value("sound", std::string());
    const std::string burst = f.value("burst", std::string());
    if (toggle.empty() && sound.empty() && burst.empty()) return;
    // The paths are below the coin's own node, so one coin template fits anywhere.
    linker.Defer([this, toggle, sound, burst] {
        // The lambda holds its own copies of the paths, so it does not depend on this function's
        // locals when the linker runs it.
        if (!toggle.empty()) {
            toggle_ = engine::HandleOf(GetNode().Find(toggle));
            if (!toggle_)
                engine::Log::Error("[Playground] collectible " + Name() + ": no node \"" + toggle + "\"");
        }
        if (!sound.empty()) {
            engine::Node* n = GetNode().Find(sound);
            // A missing node and a node without an audio source both end as an empty handle, so
            // one check reports either.
            sound_ = engine::HandleOf(n ? n->GetComponent<engine::AudioSource>() : nullptr);
            if (!sound_)
                engine::Log::Error("[Playground] collectible " + Name() + ": no sound at \"" + sound + "\"");
        }
        if (!burst.empty()) {
            engine::Node* n = GetNode().Find(burst);
            burst_ = engine::HandleOf(n ? n->GetComponent<engine::ParticleSystem>() : nullptr);
            if (!burst_)
                engine::Log::Error("[Playground] collectible " + Name() + ": no particles at \"" + burst +
                                   "\"");
        }
    });
}

// Any car takes the coin, whoever owns it; who gets credit is left to OnCollected.
void SceneCollectible::OnTriggerEnter(engine::Collider& other) {
    if (collected) return;
    CarOwner* car = CarOwner::Of(other.GetNode());
    if (car == nullptr) return;
    StartRoutine(Rebirth());
    OnCollected(*car);
}

engine::Task<> SceneCollectible::Rebirth() {
    collected = true;
    if (auto* n = toggle_.Get()) n->SetActive(false);
    if (auto* s = sound_.Get()) s->Play();
    if (auto* b = burst_.Get()) b->Emit(kSparkles);
    onCollected.Invoke();
    co_await engine::WaitSeconds(static_cast<double>(rebornTime));
    collected = false;
    // The handle is resolved again after the wait instead of keeping the earlier pointer, since
    // the node may have gone in the meantime.
    if (auto* n = toggle_.Get()) n->SetActive(true);
    onReburn.Invoke();
}

// The uint16 amount is promoted to int before multiplying, so even 65535 Jeton gives 65,535,000,
// well within int32. Three Gold score 300.
std::int32_t SceneCollectible_Resources::PointsFor(Type type, std::uint16_t amount) {
    switch (type) {
        case Type::Money:
            return amount;
        case Type::Gold:
            return amount * 100;
        case Type::Jeton:
            return amount * 1000;
    }
    return 0;
}

void SceneCollectible_Resources::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    SceneCollectible::ReadFields(f, linker);
    // "type" names the component in a template, so the coin's kind has its own key.
    const std::string t = f.value("kind", std::string("Money"));
    // An unknown kind is logged and leaves the type as it was, Money by default.
    if (t == "Gold")
        type = Type::Gold;
    else if (t == "Jeton")
        type = Type::Jeton;
    else if (t == "Money")
        type = Type::Money;
    else
        engine::Log::Error("[Playground] collectible " + Name() + ": unknown type \"" + t + "\"");
    // Clamped before narrowing: 70000 becomes 65535, where a bare cast would wrap it to 4464.
    amount = static_cast<std::uint16_t>(std::clamp(f.value("amount", 1), 0, 65535));
}

void SceneCollectible_Resources::OnCollected(CarOwner& car) {
    auto owner = car.owner.lock();
    // The owner may have expired and lock to null, so IsLocal has to answer false for null: the
    // next line dereferences it.
    if (!CarOwner::IsLocal(owner.get())) return;
    owner->stats.collectible += PointsFor(type, amount);
    // The purse is the local player's: a car driven here for someone else only scores.
    if (owner != PlayInfo::player) return;
    switch (type) {
        case Type::Money:
            Profile::EarnMoney(amount, "game", "collect");
            break;
        case Type::Gold:
            Profile::EarnGold(amount, "game", "collect");
            break;
        case Type::Jeton:
            Profile::EarnKeys(amount, "game", "collect");
            break;
    }
}

}  // namespace game
