/*
 * Plays music and sound effects through one State that the static functions share with a Runner
 * component on a persistent node. Each music track gets an AudioSource of its own: Play picks the
 * track, PlayRoutine retires the old source and fades the new one in, and FadeOut destroys the old
 * one once it is silent. The Runner's OnUpdate starts the successor near a track's end, and
 * KeepAlive starts music when none is playing. Effects and announcements share a single source.
 * Until Create has run there is no Runner or effect source, so PlayMusic just records its request
 * and effects are dropped.
 */
#include "framework/audio/AudioManager.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "framework/LoadPhases.h"
#include "framework/ResourceFiles.h"

namespace Dorvek {

DORVEK_LOAD_HOOK(LoadPhase::AfterFirstScene, "AudioManager", [] { AudioManager::Create(); });

namespace {

constexpr const char* kMusicVolumeKey = "AudioManager.MusicVolume";
constexpr const char* kSoundVolumeKey = "AudioManager.SoundVolume";
constexpr const char* kMusicIndexKey = "AudioManager.MusicIndex.";

struct State {
    engine::Handle<AudioManager::Runner> runner;
    engine::Handle<engine::AudioSource> soundSource;
    AudioManager::MusicSource currentSource;
    // This is also the music started without a request: KeepAlive plays this tag at its first
    // check. PlayMusic("menu") as the first call therefore returns early and leaves the start to
    // KeepAlive.
    std::string currentTag = "menu";
    float currentVolume = 1.0f;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

float AudioManager::MusicVolume() {
    return engine::Settings::GetFloat(kMusicVolumeKey, 1.0f);
}

void AudioManager::SetMusicVolume(float volume) {
    engine::Settings::SetFloat(kMusicVolumeKey, volume);
    // The heard volume is the track's own target times the user's volume: a target of 0.5 at user
    // volume 0.4 gives 0.2. This takes effect at once, even in the middle of a fade-in.
    if (auto* src = S().currentSource.source.Get()) src->SetVolume(S().currentSource.targetVolume * volume);
}

float AudioManager::SoundVolume() {
    return engine::Settings::GetFloat(kSoundVolumeKey, 1.0f);
}

void AudioManager::SetSoundVolume(float volume) {
    engine::Settings::SetFloat(kSoundVolumeKey, volume);
    engine::AudioListener::SetVolume(volume);
}

void AudioManager::PlayMusic(const std::string& tag, float volume) {
    // Asking for the current tag again leaves the track running, and the volume passed with it is
    // ignored.
    if (tag == S().currentTag) return;
    S().currentTag = tag;
    S().currentVolume = volume;
    if (Runner* r = runner()) r->Play(tag, volume, 1.0f, 1.0f);
}

void AudioManager::PlaySound(const std::shared_ptr<engine::AudioClip>& clip, float pitch) {
    if (!clip) return;
    engine::AudioSource* src = soundSource();
    if (!src) return;
    src->PlayOneShot(clip);
    src->SetPitch(pitch);
}

void AudioManager::PlaySound(const std::vector<std::shared_ptr<engine::AudioClip>>& clips, float pitch) {
    if (clips.empty()) return;
    PlaySound(clips[std::size_t(engine::Random::Range(0, 100)) % clips.size()], pitch);
}

void AudioManager::PlayAnnouncement(const std::vector<std::shared_ptr<engine::AudioClip>>& clips) {
    if (clips.empty()) return;
    engine::AudioSource* src = soundSource();
    if (!src) return;
    // The source is shared with PlaySound, which may have left another pitch on it.
    src->SetPitch(1.0f);
    src->PlayOneShot(clips[std::size_t(engine::Random::Range(0, 100)) % clips.size()], 1.0f, true);
}

std::vector<std::string> AudioManager::TracksOf(const std::string& tag) {
    std::vector<std::string> out;
    ResourceFiles* index = ResourceFiles::Instance();
    if (!index) return out;
    // Index order, not sorted by id: the rotation walks the tracks as the index lists them.
    for (const auto& f : index->files) {
        // The folder must match exactly, so a track in a subfolder of "Musics/" is not picked up.
        if (f.dire != "Musics/") continue;
        if (std::find(f.tags.begin(), f.tags.end(), tag) != f.tags.end()) out.push_back(f.path);
    }
    return out;
}

AudioManager::Runner* AudioManager::runner() {
    return S().runner.Get();
}
engine::AudioSource* AudioManager::soundSource() {
    return S().soundSource.Get();
}
const AudioManager::MusicSource& AudioManager::currentSource() {
    return S().currentSource;
}
const std::string& AudioManager::currentTag() {
    return S().currentTag;
}
float AudioManager::currentVolume() {
    return S().currentVolume;
}

void AudioManager::Create() {
    if (runner()) return;
    auto node = engine::Node::Create("AudioManager");
    engine::DontDestroyOnLoad(node.get());
    // The listener has to be given the stored volume here, because otherwise it is set just when
    // the user changes it.
    engine::AudioListener::SetVolume(SoundVolume());
    S().soundSource = engine::HandleOf(node->AddComponent<engine::AudioSource>());
    S().runner = engine::HandleOf(node->AddComponent<Runner>());
}

void AudioManager::ResetForTests() {
    // Drops the handles and restores the defaults; the node itself is not destroyed here.
    S() = State{};
}

void AudioManager::Runner::Play(const std::string& tag, float volume, float fadeInTime, float fadeOutTime) {
    const auto tracks = TracksOf(tag);
    if (tracks.empty()) return;
    const std::string key = kMusicIndexKey + tag;
    const int n = engine::Settings::GetInt(key, 0);
    // The counter moves on before the clip is loaded, so a file that fails to load is passed over
    // at the next attempt instead of blocking the rotation.
    engine::Settings::SetInt(key, n + 1);
    // With 3 tracks and a counter of 5 this picks index 2. A negative counter is taken as 0, since
    // converting it to size_t would give a huge number.
    const std::string& path = tracks[std::size_t(std::max(0, n)) % tracks.size()];
    auto clip = engine::AudioClip::Load(path);
    if (!clip) return;
    StartRoutine(PlayRoutine(std::move(clip), volume, fadeInTime, fadeOutTime));
}

engine::Task<> AudioManager::Runner::PlayRoutine(std::shared_ptr<engine::AudioClip> clip, float volume,
                                                 float fadeInTime, float fadeOutTime) {
    // A reference into the static State, so after each wait it shows whichever track is current by
    // then.
    auto& cur = S().currentSource;
    // A playing track fades out; one that has ended goes at once (otherwise every ended track would
    // stay on the manager's object for the whole process).
    if (auto* old = cur.source.Get()) {
        if (old->IsPlaying()) {
            // FadeOut gets its own copy of the handle, because cur.source is about to point at the
            // new track.
            StartRoutine(FadeOut(cur.source, fadeOutTime));
        } else {
            engine::Destroy(old);
        }
    }
    auto* src = GetNode().AddComponent<engine::AudioSource>();
    src->SetIgnoreListenerVolume(true);
    src->SetMusic(true);
    src->SetClip(std::move(clip));
    src->SetLoop(false);
    src->SetVolume(0.0f);
    src->Play();
    auto handle = engine::HandleOf(src);
    cur.targetVolume = volume;
    cur.source = handle;
    // The fade-in belongs to the current track only: once another track is current this one is fading
    // out, and raising it here would hold it at a low volume for good. The target follows the user's
    // music volume, so music switched off during the fade stays off.
    while (auto* s = handle.Get()) {
        if (cur.source.Get() != s) break;
        const float target = cur.targetVolume * MusicVolume();
        if (s->Volume() >= target) break;
        co_await engine::EndOfFrame();
        s = handle.Get();
        // The source may have been destroyed or replaced during the wait, so it is looked up again
        // before use.
        if (!s || cur.source.Get() != s) break;
        // The fade time is for a full 0 to 1 range: with 1 second, a target of 0.5 is reached in
        // half a second. A time of 0 gives a step of 1, which reaches the target in one frame.
        const float step = fadeInTime > 0 ? engine::Time::UnscaledDeltaTime() / fadeInTime : 1.0f;
        s->SetVolume(std::min(cur.targetVolume * MusicVolume(), s->Volume() + step));
    }
}

engine::Task<> AudioManager::Runner::FadeOut(engine::Handle<engine::AudioSource> source, float fadeOutTime) {
    while (auto* s = source.Get()) {
        if (s->Volume() <= 0.0f) {
            engine::Destroy(s);
            break;
        }
        co_await engine::EndOfFrame();
        s = source.Get();
        if (!s) break;
        const float step = fadeOutTime > 0 ? engine::Time::UnscaledDeltaTime() / fadeOutTime : 1.0f;
        s->SetVolume(std::max(0.0f, s->Volume() - step));
    }
}

engine::Task<> AudioManager::Runner::KeepAlive() {
    while (true) {
        co_await engine::WaitRealtime(5.0);
        auto* src = S().currentSource.source.Get();
        if (!src || !src->IsPlaying()) Play(S().currentTag, S().currentVolume, 1.0f, 1.0f);
    }
}

void AudioManager::Runner::OnStart() {
    StartRoutine(KeepAlive());
}

void AudioManager::Runner::OnUpdate() {
    // The next track of the rotation starts while the current one plays its last second, so the two
    // cross-fade and the music never stops between tracks (the keep-alive only catches a track that
    // ended some other way).
    auto* src = S().currentSource.source.Get();
    // Without the endingSource_ test, each frame of the last second would start another track.
    if (!src || !src->IsPlaying() || !src->Clip() || src == endingSource_) return;
    // Pitch changes how fast the clip runs out: 1.5 seconds of clip at pitch 1.5 last 1 second.
    // The lower bound avoids a division by zero.
    const float left = (src->Clip()->LengthSeconds() - src->Time()) / std::max(0.05f, src->Pitch());
    if (left > kTrackOverlapSeconds) return;
    endingSource_ = src;
    Play(S().currentTag, S().currentVolume, kTrackOverlapSeconds, kTrackOverlapSeconds);
}

}  // namespace Dorvek
