/*
 * Chooses mission sounds from two sources: the mission-change event, which picks a whistle or
 * fanfare, and a check on each update, which starts the count-down near the end of free time.
 * Checkpoints come in through a static call that uses the most recently enabled component, and
 * stay silent when there is none.
 */
#include "game/gameplay/MissionSounds.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/cars/Factory.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/MissionAudio.h"
#include "game/session/PlayInfo.h"

namespace game {

DORVEK_COMPONENT(MissionSounds);

namespace {
MissionSounds* enabledSounds = nullptr;
}

void MissionSounds::OnEnable() {
    enabledSounds = this;
    // Enabling again takes over checkpoint sounds but must not subscribe twice, or each
    // announcement would play double.
    if (subscribed_) return;
    subscribed_ = true;
    Subscribe(GameMissionLogic::OnNextMission(), [this](const GameMission& next) {
        if (IsActiveAndEnabled()) OnMissionChanged(next);
    });
}

void MissionSounds::OnDisable() {
    if (enabledSounds == this) enabledSounds = nullptr;
}

void MissionSounds::OnMissionChanged(const GameMission& next) {
    // The count-down is remembered by address only, so it is forgotten here in case a later
    // mission reuses that address.
    countedDown_ = nullptr;
    const auto& sounds = Factory::Sounds();
    // Current() is taken as the mission being left. Its football case is tested before the score,
    // so a scorer hears the final whistle and no fanfare.
    const GameMission* ended = GameMissionLogic::Current();
    if (next.Type == MissionType::Soccer) {
        MissionAudio::Play(sounds.footballStarted);
    } else if (next.Type == MissionType::Free && ended != nullptr && ended->Type == MissionType::Soccer) {
        MissionAudio::Play(sounds.footballFinished);
    } else if (next.Type == MissionType::Free && PlayInfo::player && PlayInfo::player->stats.score > 0.0f) {
        const bool first = PlayInfo::GetPlayerRank() == 0;
        MissionAudio::Play(first ? sounds.missionFinished1st : sounds.missionFinished);
    }
}

void MissionSounds::OnUpdate() {
    // The free time before a competition ends with "3, 2, 1, go" (the clip's beeps are a second
    // apart, its last one on the start).
    const GameMission* current = GameMissionLogic::Current();
    if (current == nullptr || current->Type != MissionType::Free || current == countedDown_) return;
    const std::int32_t left = GameMissionLogic::RemainedTime();
    // With 4 seconds left nothing happens, at 3 the clip starts, and at 2 and 1 countedDown_ keeps
    // it from starting again.
    if (left > CountdownSeconds || left <= 0) return;
    countedDown_ = current;
    MissionAudio::Play(countdown);
}

void MissionSounds::CheckpointPassed() {
    if (enabledSounds != nullptr) MissionAudio::Play(enabledSounds->checkpoint);
}

void MissionSounds::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    countdown = f.value("countdown", countdown);
    checkpoint = f.value("checkpoint", checkpoint);
}

}  // namespace game
