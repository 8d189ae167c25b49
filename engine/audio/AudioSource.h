#pragma once
// engine::AudioSource: plays one clip at a time (plus any number of one-shots) through the engine's
// mixer (engine/audio/AudioMixer.h). Pitch changes the playback rate (and so the length and the tone),
// as a car engine that follows its rpm needs; volume is 0..1 and, unless ignoreListenerVolume is set,
// multiplied by AudioListener::Volume(). A spatial source is heard from its node's position: quieter
// with distance from the enabled AudioListener and panned by its direction. Headless there is no
// device: sources keep their state and advance their playback position with the frame's real time, so
// tests see clips start, end and loop (AudioDevice::OpenOffline hands the clock to Mix instead).
// Main thread only; the mixer thread reads the voices under a lock.

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

namespace engine::audio {
struct Voice;
}  // namespace engine::audio

namespace engine {

class AudioSource : public Component {
  public:
    AudioSource();
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& Clip() const { return clip_; }
    void SetClip(std::shared_ptr<AudioClip> clip);
    float Volume() const { return volume_; }
    void SetVolume(float v);
    float Pitch() const { return pitch_; }
    void SetPitch(float p);  // clamped to 0.05..4
    bool Loop() const { return loop_; }
    void SetLoop(bool loop);
    bool PlayOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool p) { playOnAwake_ = p; }
    bool IgnoreListenerVolume() const { return ignoreListenerVolume_; }
    void SetIgnoreListenerVolume(bool i);
    bool Mute() const { return mute_; }
    void SetMute(bool m);
    // Heard from the node's position (see the file comment); full volume within minDistance, silent
    // beyond maxDistance.
    bool Spatial() const { return spatial_; }
    void SetSpatial(bool spatial);
    float MinDistance() const { return minDistance_; }
    float MaxDistance() const { return maxDistance_; }
    void SetDistances(float minDistance, float maxDistance);
    // Music: turned down while an announcement plays.
    bool Music() const { return music_; }
    void SetMusic(bool music);

    // Starts the clip from the beginning (restarts it when playing).
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    bool IsPlaying() const;
    // Playback position of the main clip, seconds of the clip.
    float Time() const;
    void SetTime(float seconds);
    // Plays `clip` once over whatever plays, at volume × volumeScale and the source's current pitch. An
    // announcement ducks the music while it sounds.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f, bool announcement = false);
    // One-shots still sounding.
    std::size_t ActiveOneShots() const;
    // The number of clips started on this source since it was created (Play and PlayOneShot), and the
    // last one started: what tests assert.
    std::size_t PlayCount() const { return playCount_; }
    const std::shared_ptr<AudioClip>& LastPlayed() const { return lastPlayed_; }
    // The volume the mixer applies now (volume × listener volume unless ignored; 0 when muted).
    float EffectiveVolume() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    // "clip" (asset path), "volume", "pitch", "loop", "playOnAwake", "ignoreListenerVolume", "spatial",
    // "minDistance", "maxDistance".
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  private:
    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool playOnAwake_ = false;
    bool ignoreListenerVolume_ = false;
    bool mute_ = false;
    bool spatial_ = false;
    float minDistance_ = 6.0f;
    float maxDistance_ = 160.0f;
    bool music_ = false;
    std::size_t playCount_ = 0;
    std::shared_ptr<AudioClip> lastPlayed_;
    std::shared_ptr<audio::Voice> main_;
    std::vector<std::shared_ptr<audio::Voice>> oneShots_;
    void Sync();
    // What a one-shot shares with the source's own voice (pitch, mute, position and distances).
    void ShareSettings(audio::Voice& v) const;
    void StopAllLocked();
};

// The listener: where spatial sources are heard from (the enabled one, the last enabled when there are
// several; placed by its node every frame), and the global volume that scales every source that does
// not ignore it.
class AudioListener : public Component {
  public:
    static float Volume();
    static void SetVolume(float v);

    void OnEnable() override;
    void OnDisable() override;
    void OnLateUpdate() override;
};

// The output device. Opened by the desktop platform (or a tool); without it the engine is silent and
// sources advance on the frame clock.
class AudioDevice {
  public:
    static bool Open(int sampleRate = 44100);
    // No device, but the clock of the voices is Mix's (tests and tools render what plays offline).
    static void OpenOffline();
    static void Close();
    static bool IsOpen();
    // Mixes `frames` stereo frames into `out` (the device callback; also used by tests to hear what
    // plays without a device).
    static void Mix(float* out, int frames, int sampleRate);
    // The most voices mixed at once (the rest, farthest first, wait silently); 24 by default.
    static void SetVoiceBudget(int voices);
    static int VoiceBudget();
};

}  // namespace engine
