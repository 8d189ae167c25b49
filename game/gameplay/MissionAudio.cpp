#include "game/gameplay/MissionAudio.h"

#include <memory>

#include "engine/audio/AudioClip.h"
#include "framework/LoadPhases.h"
#include "framework/UiButtonBack.h"
#include "framework/audio/AudioManager.h"
#include "game/cars/Factory.h"

namespace game {

namespace {
int played = 0;
}

DORVEK_LOAD_HOOK(Dorvek::LoadPhase::AfterFirstScene, "BackSound", [] {
    Dorvek::UiButtonBack::SetBackSound([] {
        const std::string& path = Factory::Sounds().backButton;
        if (!path.empty()) Dorvek::AudioManager::PlaySound(engine::AudioClip::Load(path), 1.0f);
    });
});

void MissionAudio::Play(const std::vector<std::string>& clipPaths) {
    ++played;
    std::vector<std::shared_ptr<engine::AudioClip>> clips;
    clips.reserve(clipPaths.size());
    for (const auto& path : clipPaths)
        if (auto clip = engine::AudioClip::Load(path)) clips.push_back(std::move(clip));
    Dorvek::AudioManager::PlayAnnouncement(clips);
}

void MissionAudio::Play(const std::string& clipPath) {
    if (!clipPath.empty()) Play(std::vector<std::string>{clipPath});
}

int MissionAudio::PlayedCount() {
    return played;
}

}  // namespace game
