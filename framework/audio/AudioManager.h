#pragma once
// AudioManager: background music by tag and one-shot sound effects. Music tracks are the indexed files
// of "Musics" whose tags hold the requested tag; each tag rotates through its tracks across plays (the
// counter is stored), a tag change cross-fades, and the next track cross-fades in during the last second
// of the current one (tracks do not loop; a keep-alive routine restarts music that stopped otherwise).
// Music sources duck under announcements (engine::AudioSource::SetMusic). Music ignores the listener volume;
// effects follow it. The two user volumes persist in the settings store. Lives on the persistent
// "AudioManager" object (load phase 4).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace Dorvek {

class AudioManager {
  public:
    struct MusicSource {
        float targetVolume = 1.0f;
        engine::Handle<engine::AudioSource> source;
    };

    class Runner : public engine::Component {
      public:
        // Picks the next track of `tag` in its rotation and cross-fades to it.
        void Play(const std::string& tag, float volume, float fadeInTime, float fadeOutTime);
        void OnStart() override;
        void OnUpdate() override;

      private:
        static constexpr float kTrackOverlapSeconds = 1.0f;
        // The track whose successor has already started (compared, never dereferenced).
        const engine::AudioSource* endingSource_ = nullptr;
        engine::Task<> PlayRoutine(std::shared_ptr<engine::AudioClip> clip, float volume, float fadeInTime,
                                   float fadeOutTime);
        engine::Task<> FadeOut(engine::Handle<engine::AudioSource> source, float fadeOutTime);
        engine::Task<> KeepAlive();
    };

    static float MusicVolume();
    static void SetMusicVolume(float volume);
    static float SoundVolume();
    static void SetSoundVolume(float volume);

    static void PlayMusic(const std::string& tag, float volume);
    static void PlaySound(const std::shared_ptr<engine::AudioClip>& soundClip, float pitch = 1.0f);
    static void PlaySound(const std::vector<std::shared_ptr<engine::AudioClip>>& soundClips,
                          float pitch = 1.0f);
    // As PlaySound(list) at pitch 1, and the music ducks while it sounds (the competitions' signals).
    static void PlayAnnouncement(const std::vector<std::shared_ptr<engine::AudioClip>>& soundClips);

    // The music file paths of `tag`, in index order.
    static std::vector<std::string> TracksOf(const std::string& tag);

    static Runner* runner();
    static engine::AudioSource* soundSource();
    static const MusicSource& currentSource();
    static const std::string& currentTag();
    static float currentVolume();

    // Creates the persistent "AudioManager" object (load phase 4).
    static void Create();
    static void ResetForTests();
};

}  // namespace Dorvek
