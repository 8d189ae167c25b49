/*
 * Picks the sound for a mission change from the mission that starts and the one that ends. It
 * relies on the event being raised before Current() moves on; otherwise the end of a soccer
 * mission could not be recognised.
 */
#include "game/gameplay/MissionSounds.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/cars/Factory.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/MissionAudio.h"
#include "game/gameplay/PlayInfo.h"

namespace game {

DORVEK_COMPONENT(MissionSounds);

void MissionSounds::OnEnable() {
    if (subscribed_) return;
    subscribed_ = true;
    Subscribe(GameMissionLogic::OnNextMission(), [this](const GameMission& next) {
        if (IsActiveAndEnabled()) OnMissionChanged(next);
    });
}

void MissionSounds::OnMissionChanged(const GameMission& next) {
    const auto& sounds = Factory::Sounds();
    const GameMission* ended = GameMissionLogic::Current();
    if (next.Type == MissionType::Soccer) {
        MissionAudio::Play(sounds.footballStarted);
    } else if (next.Type == MissionType::Free && ended != nullptr && ended->Type == MissionType::Soccer) {
        // Tested before the score branch, so the end of soccer plays this sound even for a player
        // with points.
        MissionAudio::Play(sounds.footballFinished);
    } else if (next.Type == MissionType::Free && PlayInfo::player && PlayInfo::player->stats.score > 0.0f) {
        // Ranks count from 0, and a player without points hears nothing.
        const bool first = PlayInfo::GetPlayerRank() == 0;
        MissionAudio::Play(first ? sounds.missionFinished1st : sounds.missionFinished);
    }
}

}  // namespace game
