/*
 * Loads the clips of a mission sound, hands them to the audio manager as an announcement and
 * counts the requests.
 */
#include "game/gameplay/MissionAudio.h"

#include <memory>

#include "engine/audio/AudioClip.h"
#include "framework/audio/AudioManager.h"

namespace game {

namespace {
int played = 0;
}

void MissionAudio::Play(const std::vector<std::string>& clipPaths) {
    ++played;
    std::vector<std::shared_ptr<engine::AudioClip>> clips;
    clips.reserve(clipPaths.size());
    // Clips that fail to load are left out, though the request has already been counted.
    for (const auto& path : clipPaths)
        if (auto clip = engine::AudioClip::Load(path)) clips.push_back(std::move(clip));
    Dorvek::AudioManager::PlayAnnouncement(clips);
}

void MissionAudio::Play(const std::string& clipPath) {
    // An empty path is neither played nor counted.
    if (!clipPath.empty()) Play(std::vector<std::string>{clipPath});
}

int MissionAudio::PlayedCount() {
    return played;
}

}  // namespace game
