/*
 * Keeps one current indicator per Space and switches it on the mission-change event. Each change
 * makes a matching indicator current, while one of another mission hides its marker and gives up
 * the slot if it holds it. Disabling or destroying the holder also empties the slot, and enabling
 * it again does not refill it until the next matching mission.
 */
#include "game/gameplay/MissionIndicator.h"

#include "engine/assets/Template.h"
#include "engine/core/Settings.h"
#include "engine/core/Space.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/SpawnPoint.h"

namespace game {

DORVEK_COMPONENT(MissionIndicator);

namespace {
engine::Handle<MissionIndicator>& CurrentHandle() {
    return engine::Space::Current().Local<engine::Handle<MissionIndicator>>();
}
}  // namespace

MissionIndicator* MissionIndicator::Current() {
    return CurrentHandle().Get();
}

std::string MissionIndicator::ShowsKey() const {
    // Indicators with equal names share one count, and renaming one starts its count again.
    return Name() + ".TotalShows";
}

void MissionIndicator::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    missionType = ReadMissionType(f, "missionType", missionType);
    numberOfShow = f.value("numberOfShow", numberOfShow);
    const std::string path = f.value("indicator", std::string());
    // The marker is a node below the indicator.
    linker.Defer(
        [this, path] { indicator = engine::HandleOf(path.empty() ? nullptr : GetNode().Find(path)); });
}

void MissionIndicator::OnEnable() {
    // The subscription is made once and outlives disabling, so the handler itself checks that the
    // component is active.
    if (subscribed_) return;
    subscribed_ = true;
    Subscribe(GameMissionLogic::OnNextMission(), [this](const GameMission& next) {
        if (IsActiveAndEnabled()) OnMissionChanged(next);
    });
}

void MissionIndicator::OnDisable() {
    // Another indicator may have taken the slot already, so only its holder may clear it.
    if (Current() == this) CurrentHandle() = {};
}

void MissionIndicator::OnDestroy() {
    if (Current() == this) CurrentHandle() = {};
}

void MissionIndicator::OnMissionChanged(const GameMission& next) {
    if (next.Type == missionType) {
        CurrentHandle() = engine::HandleOf(this);
        const int shown = engine::Settings::GetInt(ShowsKey(), 0);
        // With numberOfShow 2, stored counts 0 and 1 show the marker and become 1 and 2; at 2 the
        // indicator becomes current without activating it.
        if (shown < numberOfShow) {
            if (auto* n = indicator.Get()) n->SetActive(true);
            engine::Settings::SetInt(ShowsKey(), shown + 1);
        }
        return;
    }
    if (auto* n = indicator.Get()) n->SetActive(false);
    if (Current() == this) CurrentHandle() = {};
}

}  // namespace game
