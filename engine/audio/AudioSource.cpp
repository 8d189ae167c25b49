/*
 * Plays clips by mixing voices into a stereo float stream. Each source owns one main voice and a
 * list of one-shot voices, which it shares with a global mixer while they sound. Source methods
 * change voices under the mixer's lock, and the audio callback takes the same lock in
 * AudioDevice::Mix to add them up and drop finished ones. When no device is open, OnUpdate moves
 * the voices by elapsed time instead. The lock is not recursive, so nothing that takes it may be
 * called while holding it.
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
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

DORVEK_COMPONENT(AudioSource);
DORVEK_COMPONENT(AudioListener);

// One playing clip. The main thread writes settings and reads the position under the mixer lock;
// the device thread advances it.
struct AudioSource::Voice {
    // The voice's own reference, so giving the source another clip cannot free samples that are
    // being mixed.
    std::shared_ptr<AudioClip> clip;
    // Fractional, because pitch and rate conversion step between frames.
    double position = 0.0;  // frames of the clip
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playing = false;
    bool paused = false;
    bool ignoreListener = false;
    bool mute = false;
};

namespace {

// The mutex guards the voice list, the fields of the voices in it and writes to the listener
// volume. Shared ownership lets a voice outlast its source until the next clean-up removes it.
struct Mixer {
    std::mutex mutex;
    std::vector<std::shared_ptr<AudioSource::Voice>> voices;
    SDL_AudioDeviceID device = 0;
    int rate = 44100;
    float listenerVolume = 1.0f;
};

Mixer& M() {
    static Mixer m;
    return m;
}

// Advances a voice by `frames` output frames at `rate` without producing sound (headless clock).
void Advance(AudioSource::Voice& v, double outputFrames, int outputRate) {
    if (!v.playing || v.paused || !v.clip || v.clip->Frames() == 0) return;
    // The caller holds the mixer lock. One second, 44100 output frames, of a 22050 Hz clip at
    // pitch 2 moves it 44100 clip frames.
    v.position += outputFrames * double(v.pitch) * double(v.clip->SampleRate()) / double(outputRate);
    const double len = double(v.clip->Frames());
    if (v.position >= len) {
        if (v.loop)
            v.position = std::fmod(v.position, len);
        else
            v.playing = false;
    }
}

// Adds to what is already in the buffer, so the caller clears it first and holds the mixer lock.
void MixVoice(AudioSource::Voice& v, float* out, int frames, int rate, float listener) {
    if (!v.playing || v.paused || !v.clip || v.clip->Frames() == 0) return;
    const auto& s = v.clip->Samples();
    const int ch = v.clip->Channels();
    const std::size_t len = v.clip->Frames();
    // Clip frames per output frame: a 22050 Hz clip at pitch 1 on a 44100 Hz device steps by 0.5.
    const double step = double(v.pitch) * double(v.clip->SampleRate()) / double(rate);
    // Dividing by 32768 brings 16-bit samples into -1 to 1. A muted voice gets gain 0 but still
    // runs through the loop, so it keeps its place in time.
    const float gain = v.mute ? 0.0f : v.volume * (v.ignoreListener ? 1.0f : listener) / 32768.0f;
    for (int i = 0; i < frames; ++i) {
        // The end is noticed before reading a frame, so a clip that ends exactly with the buffer
        // counts as playing until the next Mix.
        if (v.position >= double(len)) {
            if (!v.loop) {
                v.playing = false;
                return;
            }
            v.position = std::fmod(v.position, double(len));
        }
        // Linear interpolation between neighbouring frames resamples for the pitch.
        const std::size_t i0 = std::size_t(v.position);
        // The last frame has no right-hand neighbour: a loop blends into frame 0 to avoid a click,
        // other clips blend with the last frame itself.
        const std::size_t i1 = i0 + 1 < len ? i0 + 1 : (v.loop ? 0 : i0);
        const float t = float(v.position - double(i0));
        float l0 = s[i0 * ch], l1 = s[i1 * ch];
        // A mono clip feeds the same sample to both sides.
        float r0 = ch == 2 ? s[i0 * 2 + 1] : l0, r1 = ch == 2 ? s[i1 * 2 + 1] : l1;
        out[i * 2] += (l0 + (l1 - l0) * t) * gain;
        out[i * 2 + 1] += (r0 + (r1 - r0) * t) * gain;
        v.position += step;
    }
}

// Runs on SDL's audio thread. len is in bytes and a stereo float frame takes 8, so 8192 bytes are
// 1024 frames.
void Callback(void*, Uint8* stream, int len) {
    float* out = reinterpret_cast<float*>(stream);
    const int frames = len / int(sizeof(float) * 2);
    AudioDevice::Mix(out, frames, M().rate);
}

}  // namespace

namespace {

// The sound library below SDL prints its own lines to standard error for every device it fails to
// open (eight on a machine without a sound card); the one warning we log says it all.
class QuietStandardError {
  public:
    QuietStandardError() {
#if defined(__linux__) && !defined(__ANDROID__)
        // Anything already buffered is written out first so that it still reaches the real output.
        // The descriptor itself is redirected, which also silences native libraries and, for that
        // time, every other thread.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Without a saved copy there would be no way back, so nothing is redirected then.
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
#endif
    }
    ~QuietStandardError() {
#if defined(__linux__) && !defined(__ANDROID__)
        // Flushed while still redirected, so text buffered meanwhile vanishes instead of appearing
        // after the restore.
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
#endif
    }
    // A copy would restore and close the same descriptor twice.
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};

}  // namespace

// Returns true at once when a device is already open, whatever rate is asked for. On failure the
// game can run on, with OnUpdate keeping time.
bool AudioDevice::Open(int sampleRate) {
    auto& m = M();
    if (m.device) return true;
    // Held in an optional so that it can end before our own warnings are logged; they would be
    // swallowed otherwise.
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
    want.samples = 1024;
    want.callback = Callback;
    // The final 0 permits no deviation from the wanted format, so SDL converts for the hardware
    // and Callback can count on stereo floats.
    m.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    quiet.reset();
    if (!m.device) {
        Log::Warning(std::string("[Audio] Cannot open the audio device: ") + SDL_GetError());
        return false;
    }
    // SDL opens devices paused, so the rate is in place before the first callback reads it.
    m.rate = have.freq;
    SDL_PauseAudioDevice(m.device, 0);
    Log::Info("[Audio] Output at " + std::to_string(m.rate) + " Hz");
    return true;
}

void AudioDevice::Close() {
    auto& m = M();
    if (!m.device) return;
    // Closing waits for a running callback, which may itself be waiting for the mixer lock, so the
    // lock must not be held here.
    SDL_CloseAudioDevice(m.device);
    m.device = 0;
}

bool AudioDevice::IsOpen() {
    return M().device != 0;
}

// Clamps only after all voices are summed, since several loud ones can exceed 1 together. Paused
// voices count as playing and so stay in the list.
void AudioDevice::Mix(float* out, int frames, int rate) {
    std::fill(out, out + std::size_t(frames) * 2, 0.0f);
    auto& m = M();
    std::lock_guard lock(m.mutex);
    for (auto& v : m.voices) MixVoice(*v, out, frames, rate, m.listenerVolume);
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    std::erase_if(m.voices, [](const std::shared_ptr<AudioSource::Voice>& v) { return !v->playing; });
}

float AudioListener::Volume() {
    return M().listenerVolume;
}
void AudioListener::SetVolume(float v) {
    std::lock_guard lock(M().mutex);
    M().listenerVolume = std::clamp(v, 0.0f, 1.0f);
}

AudioSource::AudioSource() : main_(std::make_shared<Voice>()) {}

// Only marks the voices as stopped; the mixer still shares them and drops them at its next pass.
AudioSource::~AudioSource() {
    std::lock_guard lock(M().mutex);
    main_->playing = false;
    for (auto& v : oneShots_) v->playing = false;
}

// Copies the source's settings to its voices. One-shots keep the volume they started with, because
// it already includes their own scale, and they do not loop.
void AudioSource::Sync() {
    std::lock_guard lock(M().mutex);
    main_->volume = volume_;
    main_->pitch = pitch_;
    main_->loop = loop_;
    main_->ignoreListener = ignoreListenerVolume_;
    main_->mute = mute_;
    for (auto& v : oneShots_) {
        v->pitch = pitch_;
        v->ignoreListener = ignoreListenerVolume_;
        v->mute = mute_;
    }
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // Stops the old clip first. The main voice keeps that clip until Play assigns the new one, so
    // Time still refers to it until then.
    Stop();
    clip_ = std::move(clip);
}
void AudioSource::SetVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    Sync();
}
void AudioSource::SetPitch(float p) {
    // The lower bound stays above zero so that a playing voice keeps moving towards its end.
    pitch_ = std::clamp(p, 0.05f, 4.0f);
    Sync();
}

// Restarts from the beginning even when already playing. The main voice is listed only if absent,
// since a second entry would mix it twice. The block releases the lock before Sync takes it, and
// Sync also delivers settings that ReadFields stored without it.
void AudioSource::Play() {
    if (!clip_) return;
    auto& m = M();
    {
        std::lock_guard lock(m.mutex);
        main_->clip = clip_;
        main_->position = 0.0;
        main_->paused = false;
        main_->playing = true;
        if (std::find(m.voices.begin(), m.voices.end(), main_) == m.voices.end()) m.voices.push_back(main_);
    }
    ++playCount_;
    lastPlayed_ = clip_;
    Sync();
}

void AudioSource::Stop() {
    std::lock_guard lock(M().mutex);
    main_->playing = false;
    main_->position = 0.0;
}

void AudioSource::Pause() {
    std::lock_guard lock(M().mutex);
    // The playing flag stays set, so the voice keeps its place in the list and its position.
    main_->paused = true;
}

void AudioSource::UnPause() {
    std::lock_guard lock(M().mutex);
    main_->paused = false;
}

bool AudioSource::IsPlaying() const {
    std::lock_guard lock(M().mutex);
    return main_->playing && !main_->paused;
}

float AudioSource::Time() const {
    std::lock_guard lock(M().mutex);
    return main_->clip ? float(main_->position / double(main_->clip->SampleRate())) : 0.0f;
}

void AudioSource::SetTime(float seconds) {
    std::lock_guard lock(M().mutex);
    // Negative times become 0. A time past the end is dealt with by the next mix, which wraps a
    // looping voice and ends any other.
    if (main_->clip) main_->position = std::max(0.0, double(seconds) * double(main_->clip->SampleRate()));
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip) return;
    auto v = std::make_shared<Voice>();
    v->clip = clip;
    v->volume = std::clamp(volume_ * volumeScale, 0.0f, 1.0f);
    v->pitch = pitch_;
    v->ignoreListener = ignoreListenerVolume_;
    v->mute = mute_;
    v->playing = true;
    {
        std::lock_guard lock(M().mutex);
        // The mixer cleans only its own list, so finished one-shots are removed from the source's
        // list here.
        std::erase_if(oneShots_, [](const std::shared_ptr<Voice>& o) { return !o->playing; });
        oneShots_.push_back(v);
        M().voices.push_back(v);
    }
    ++playCount_;
    lastPlayed_ = std::move(clip);
}

std::size_t AudioSource::ActiveOneShots() const {
    std::lock_guard lock(M().mutex);
    return std::size_t(
        std::count_if(oneShots_.begin(), oneShots_.end(), [](const auto& v) { return v->playing; }));
}

// The gain MixVoice applies to the main voice, before scaling samples; one-shot scales are not
// included.
float AudioSource::EffectiveVolume() const {
    if (mute_) return 0.0f;
    return volume_ * (ignoreListenerVolume_ ? 1.0f : AudioListener::Volume());
}

void AudioSource::OnEnable() {
    // A paused main voice counts as not playing, so enabling starts it over.
    if (playOnAwake_ && clip_ && !IsPlaying()) Play();
}

void AudioSource::OnDisable() {
    std::lock_guard lock(M().mutex);
    main_->playing = false;
    for (auto& v : oneShots_) v->playing = false;
}

void AudioSource::OnUpdate() {
    // An open device already moves the voices in its callback; advancing them here too would play
    // them at double speed.
    if (AudioDevice::IsOpen()) return;
    // Without a device, time moves the voices so clips end and loop as they would when heard.
    std::lock_guard lock(M().mutex);
    // The 44100 cancels out in Advance. A frame of 0.1 s gives 4410 output frames, which move a
    // 22050 Hz clip by 2205 at pitch 1.
    const double frames = double(Time::UnscaledDeltaTime()) * 44100.0;
    Advance(*main_, frames, 44100);
    for (auto& v : oneShots_) Advance(*v, frames, 44100);
    std::erase_if(M().voices, [](const std::shared_ptr<Voice>& v) { return !v->playing; });
}

// Absent fields keep their current values, and numbers are clamped to the same ranges as in the
// setters.
void AudioSource::ReadFields(const Json& f, TemplateLinker&) {
    if (f.contains("clip") && f["clip"].is_string()) clip_ = AudioClip::Load(f["clip"].get<std::string>());
    volume_ = std::clamp(f.value("volume", volume_), 0.0f, 1.0f);
    pitch_ = std::clamp(f.value("pitch", pitch_), 0.05f, 4.0f);
    loop_ = f.value("loop", loop_);
    playOnAwake_ = f.value("playOnAwake", playOnAwake_);
    ignoreListenerVolume_ = f.value("ignoreListenerVolume", ignoreListenerVolume_);
}

}  // namespace engine
