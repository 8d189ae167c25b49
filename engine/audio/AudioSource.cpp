/*
 * Plays clips for scene nodes: each source owns one main voice plus a pool of one-shot voices and
 * lends them to the shared Mixer while they play. Setters store the source's own fields, then Sync
 * copies them into the voices under the mixer's mutex, because the SDL callback reads those voices
 * on another thread. The enabled listener publishes its position and right axis the same way, once
 * per late update. That mutex is not recursive, so a function holding it may only call helpers
 * that do not lock, such as StopAllLocked and ShareSettings.
 */
#include "engine/audio/AudioSource.h"

#include <SDL.h>
#if defined(__linux__) && !defined(__ANDROID__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>

#include "engine/assets/Template.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"

namespace engine {

DORVEK_COMPONENT(AudioSource);
DORVEK_COMPONENT(AudioListener);

using audio::Mixer;
using audio::Voice;

namespace {

SDL_AudioDeviceID device = 0;
bool offline = false;
// Set in Open while the device is still paused, so the callback sees the final rate from its first
// buffer.
int deviceRate = 44100;

void Callback(void*, Uint8* stream, int len) {
    float* out = reinterpret_cast<float*>(stream);
    // len counts bytes and a stereo float frame takes 8, so a 4096-byte buffer holds 512 frames.
    const int frames = len / int(sizeof(float) * 2);
    AudioDevice::Mix(out, frames, deviceRate);
}

// The listener enabled last wins. Disabling an older one changes nothing, and disabling the
// current one leaves none until another is enabled.
const AudioListener* activeListener = nullptr;

}  // namespace

namespace {

// The sound library below SDL prints its own lines to standard error for every device it fails to
// open (eight on a machine without a sound card); the one warning we log says it all.
class QuietStandardError {
  public:
    QuietStandardError() {
#if defined(__linux__) && !defined(__ANDROID__)
        // Text already buffered must reach the real standard error before the descriptor is
        // redirected.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Redirects only when the original was saved, since otherwise it could not be restored.
        // The redirect covers the whole process, so lines from other threads are lost too while
        // this object lives.
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
#endif
    }
    ~QuietStandardError() {
#if defined(__linux__) && !defined(__ANDROID__)
        // Anything still buffered from the quiet period goes to /dev/null here, not to the
        // restored stream.
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
#endif
    }
    // A copy would restore and close the same saved descriptor a second time.
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};

}  // namespace

bool AudioDevice::Open(int sampleRate) {
    if (device) return true;
    // Held in an optional so it can end before the function does: standard error has to be back
    // before a warning is logged, or a line written there would vanish.
    std::optional<QuietStandardError> quiet(std::in_place);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        quiet.reset();
        Log::Warning(std::string("[Audio] No audio: ") + SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = Callback;
    // With no allowed changes SDL converts to the hardware's format itself, so Callback can rely
    // on interleaved stereo floats.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    quiet.reset();
    if (!device) {
        Log::Warning(std::string("[Audio] Cannot open the audio device: ") + SDL_GetError());
        return false;
    }
    deviceRate = have.freq;
    SDL_PauseAudioDevice(device, 0);
    Log::Info("[Audio] Output at " + std::to_string(deviceRate) + " Hz");
    return true;
}

void AudioDevice::OpenOffline() {
    // IsOpen now reports true without a device, so OnUpdate stops moving the voices and they
    // advance only through calls to Mix.
    offline = true;
}

void AudioDevice::Close() {
    offline = false;
    if (!device) return;
    SDL_CloseAudioDevice(device);
    device = 0;
}

bool AudioDevice::IsOpen() {
    return device != 0 || offline;
}

void AudioDevice::Mix(float* out, int frames, int rate) {
    Mixer::Get().Mix(out, frames, rate);
}

void AudioDevice::SetVoiceBudget(int voices) {
    std::lock_guard lock(Mixer::Get().mutex);
    Mixer::Get().budget = std::max(1, voices);
}

int AudioDevice::VoiceBudget() {
    return Mixer::Get().budget;
}

float AudioListener::Volume() {
    return Mixer::Get().listenerVolume;
}
void AudioListener::SetVolume(float v) {
    std::lock_guard lock(Mixer::Get().mutex);
    Mixer::Get().listenerVolume = std::clamp(v, 0.0f, 1.0f);
}

void AudioListener::OnEnable() {
    activeListener = this;
    OnLateUpdate();
}

void AudioListener::OnDisable() {
    if (activeListener != this) return;
    activeListener = nullptr;
    std::lock_guard lock(Mixer::Get().mutex);
    // Without a listener, TargetGains plays positional voices centred and with no distance
    // attenuation.
    Mixer::Get().listener.present = false;
}

void AudioListener::OnLateUpdate() {
    if (activeListener != this) return;
    const Transform& t = GetTransform();
    std::lock_guard lock(Mixer::Get().mutex);
    Mixer::Get().listener = {true, t.Position(), t.Right()};
}

AudioSource::AudioSource() : main_(std::make_shared<Voice>()) {}

AudioSource::~AudioSource() {
    std::lock_guard lock(Mixer::Get().mutex);
    StopAllLocked();
}

// The caller holds the mixer's mutex. One-shots are dropped, while main_ stays for the next Play.
void AudioSource::StopAllLocked() {
    main_->playing = false;
    for (auto& v : oneShots_) v->playing = false;
    // The voices leave the mixer here, so they are freed on this thread, never on the device's.
    auto& voices = Mixer::Get().voices;
    std::erase_if(voices, [this](const std::shared_ptr<Voice>& v) {
        return v == main_ || std::find(oneShots_.begin(), oneShots_.end(), v) != oneShots_.end();
    });
    // Cleared last, because the search above needs the list to recognise this source's voices.
    oneShots_.clear();
}

// Volume, loop and music are left out: a one-shot keeps the volume it started with, plays once and
// is not ducked as music.
void AudioSource::ShareSettings(Voice& v) const {
    v.pitch = pitch_;
    v.ignoreListener = ignoreListenerVolume_;
    v.mute = mute_;
    v.spatial = spatial_;
    v.minDistance = minDistance_;
    v.maxDistance = maxDistance_;
}

void AudioSource::Sync() {
    std::lock_guard lock(Mixer::Get().mutex);
    main_->volume = volume_;
    main_->loop = loop_;
    main_->music = music_;
    ShareSettings(*main_);
    for (auto& v : oneShots_) ShareSettings(*v);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // Only the main voice stops; one-shots play on. The new clip reaches main_ at the next Play.
    Stop();
    clip_ = std::move(clip);
}
void AudioSource::SetVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    Sync();
}
void AudioSource::SetPitch(float p) {
    pitch_ = std::clamp(p, 0.05f, 4.0f);
    Sync();
}
// Settings reach a playing voice at once (a muted engine falls silent in the next buffer).
void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    Sync();
}
void AudioSource::SetIgnoreListenerVolume(bool ignore) {
    ignoreListenerVolume_ = ignore;
    Sync();
}
void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    Sync();
}
void AudioSource::SetSpatial(bool spatial) {
    if (spatial == spatial_) return;
    spatial_ = spatial;
    // The position is refreshed before Sync marks the voices positional, so no buffer places them
    // at an outdated point.
    if (spatial_) OnLateUpdate();
    Sync();
}
void AudioSource::SetDistances(float minDistance, float maxDistance) {
    minDistance_ = std::max(0.1f, minDistance);
    // Keeps the range non-empty, which DistanceGain needs for its fade division: (10, 5) becomes
    // 10 and 10.1.
    maxDistance_ = std::max(minDistance_ + 0.1f, maxDistance);
    Sync();
}
void AudioSource::SetMusic(bool music) {
    music_ = music;
    Sync();
}

void AudioSource::Play() {
    if (!clip_) return;
    auto& m = Mixer::Get();
    {
        std::lock_guard lock(m.mutex);
        main_->clip = clip_;
        main_->position = 0.0;
        main_->paused = false;
        main_->playing = true;
        // A restart begins at its target gains instead of gliding from those of the previous
        // playback.
        main_->fresh = true;
        if (spatial_) main_->at = GetTransform().Position();
        m.AddLocked(main_);
    }
    ++playCount_;
    lastPlayed_ = clip_;
    // Called after the block because Sync takes the mutex itself. It also brings in values from
    // ReadFields, which stores them without syncing.
    Sync();
}

void AudioSource::Stop() {
    std::lock_guard lock(Mixer::Get().mutex);
    main_->playing = false;
    main_->position = 0.0;
}

void AudioSource::Pause() {
    std::lock_guard lock(Mixer::Get().mutex);
    // The voice still counts as playing, so it stays in the mixer's list, and Mix passes over it
    // without moving its position.
    main_->paused = true;
}

void AudioSource::UnPause() {
    std::lock_guard lock(Mixer::Get().mutex);
    main_->paused = false;
}

bool AudioSource::IsPlaying() const {
    std::lock_guard lock(Mixer::Get().mutex);
    return main_->playing && !main_->paused;
}

float AudioSource::Time() const {
    std::lock_guard lock(Mixer::Get().mutex);
    return main_->clip ? float(main_->position / double(main_->clip->SampleRate())) : 0.0f;
}

void AudioSource::SetTime(float seconds) {
    std::lock_guard lock(Mixer::Get().mutex);
    // Works only once Play has given main_ a clip, and Play rewinds to 0, so seek after Play. 2.5
    // s at 22050 Hz is frame 55125; a position past the end wraps or ends the voice when it is
    // next mixed.
    if (main_->clip) main_->position = std::max(0.0, double(seconds) * double(main_->clip->SampleRate()));
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale, bool announcement) {
    if (!clip) return;
    {
        auto& m = Mixer::Get();
        std::lock_guard lock(m.mutex);
        // A finished one-shot of this source plays the next one: a source that plays often (a car's
        // shifts and knocks) allocates nothing once it holds as many as it ever plays at once.
        std::shared_ptr<Voice> v;
        for (const auto& o : oneShots_)
            if (!o->playing) {
                v = o;
                break;
            }
        if (v == nullptr) {
            v = std::make_shared<Voice>();
            oneShots_.push_back(v);
        }
        *v = Voice{};
        v->clip = clip;
        // Fixed at the start, so a later SetVolume does not change it. Source volume 0.5 with
        // scale 0.6 gives 0.3, and with scale 3 is clamped to 1.
        v->volume = std::clamp(volume_ * volumeScale, 0.0f, 1.0f);
        ShareSettings(*v);
        v->announcement = announcement;
        if (spatial_) v->at = GetTransform().Position();
        v->playing = true;
        // A reused voice may still be in the list if no buffer was mixed since it ended; AddLocked
        // does not add it twice.
        m.AddLocked(v);
    }
    ++playCount_;
    lastPlayed_ = std::move(clip);
}

void AudioSource::ReserveOneShots(std::size_t voices) {
    std::lock_guard lock(Mixer::Get().mutex);
    // The idle voices stay out of the mixer until PlayOneShot picks them. StopAllLocked drops
    // them, so a reservation does not outlast OnDisable.
    oneShots_.reserve(voices);
    while (oneShots_.size() < voices) oneShots_.push_back(std::make_shared<Voice>());
}

std::size_t AudioSource::ActiveOneShots() const {
    std::lock_guard lock(Mixer::Get().mutex);
    return std::size_t(
        std::count_if(oneShots_.begin(), oneShots_.end(), [](const auto& v) { return v->playing; }));
}

float AudioSource::EffectiveVolume() const {
    if (mute_) return 0.0f;
    // Distance, pan and music ducking are not included; the mixer applies those for each buffer.
    return volume_ * (ignoreListenerVolume_ ? 1.0f : AudioListener::Volume());
}

void AudioSource::OnEnable() {
    if (playOnAwake_ && clip_ && !IsPlaying()) Play();
}

void AudioSource::OnDisable() {
    std::lock_guard lock(Mixer::Get().mutex);
    StopAllLocked();
}

void AudioSource::OnUpdate() {
    // Mix already advances the voices here, and moving them again would make clips run too fast.
    if (AudioDevice::IsOpen()) return;
    // Without a device, time moves the voices so clips end and loop as they would when heard.
    std::lock_guard lock(Mixer::Get().mutex);
    const double frames = double(Time::UnscaledDeltaTime()) * 44100.0;
    audio::Skip(*main_, frames, 44100);
    for (auto& v : oneShots_) audio::Skip(*v, frames, 44100);
    std::erase_if(Mixer::Get().voices, [](const std::shared_ptr<Voice>& v) { return !v->playing; });
}

void AudioSource::OnLateUpdate() {
    if (!spatial_) return;
    // Read before locking, so the audio thread never waits on the transform.
    const glm::vec3 at = GetTransform().Position();
    std::lock_guard lock(Mixer::Get().mutex);
    main_->at = at;
    for (auto& v : oneShots_) v->at = at;
}

void AudioSource::ReadFields(const Json& f, TemplateLinker&) {
    // A clip that fails to load leaves clip_ null, and Play then does nothing.
    if (f.contains("clip") && f["clip"].is_string()) clip_ = AudioClip::Load(f["clip"].get<std::string>());
    volume_ = std::clamp(f.value("volume", volume_), 0.0f, 1.0f);
    pitch_ = std::clamp(f.value("pitch", pitch_), 0.05f, 4.0f);
    loop_ = f.value("loop", loop_);
    playOnAwake_ = f.value("playOnAwake", playOnAwake_);
    ignoreListenerVolume_ = f.value("ignoreListenerVolume", ignoreListenerVolume_);
    spatial_ = f.value("spatial", spatial_);
    // The same limits as SetDistances, applied by hand because the fields are written directly.
    minDistance_ = std::max(0.1f, f.value("minDistance", minDistance_));
    maxDistance_ = std::max(minDistance_ + 0.1f, f.value("maxDistance", maxDistance_));
}

}  // namespace engine
