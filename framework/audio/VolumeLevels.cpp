/*
 * Maps the continuous volumes onto five steps and keeps the chosen level apart from the volume
 * itself, so that a volume of 0 can mean off without losing the level.
 */
#include "framework/audio/VolumeLevels.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Settings.h"
#include "framework/audio/AudioManager.h"

namespace Dorvek {

namespace {

const char* LevelKey(VolumeLevels::Kind kind) {
    return kind == VolumeLevels::Kind::Music ? "AudioManager.MusicLevel" : "AudioManager.SoundLevel";
}

float Volume(VolumeLevels::Kind kind) {
    return kind == VolumeLevels::Kind::Music ? AudioManager::MusicVolume() : AudioManager::SoundVolume();
}

void SetVolume(VolumeLevels::Kind kind, float v) {
    if (kind == VolumeLevels::Kind::Music)
        AudioManager::SetMusicVolume(v);
    else
        AudioManager::SetSoundVolume(v);
}

}  // namespace

bool VolumeLevels::On(Kind kind) {
    return Volume(kind) > 0.0f;
}

float VolumeLevels::Level(Kind kind) {
    // A volume set before levels existed (or by the console) is its own level.
    const float fallback = On(kind) ? Volume(kind) : 1.0f;
    const float level = engine::Settings::GetFloat(LevelKey(kind), fallback);
    // Snaps to the nearest step: 0.75 becomes 0.8. The clamp raises 0.05, which rounds to 0, to
    // 0.2, so switching on never sets silence.
    return std::clamp(std::round(level / Step) * Step, Step, 1.0f);
}

void VolumeLevels::SetOn(Kind kind, bool on) {
    SetVolume(kind, on ? Level(kind) : 0.0f);
}

float VolumeLevels::NextLevel(Kind kind) {
    float next = Level(kind) + Step;
    // The tolerance keeps 0.8 + 0.2 from wrapping to 20% when float error puts the sum just above
    // 1.
    if (next > 1.0f + 1e-3f) next = Step;
    next = std::round(next / Step) * Step;
    engine::Settings::SetFloat(LevelKey(kind), next);
    if (On(kind)) SetVolume(kind, next);
    return next;
}

const char* VolumeLevels::LevelText(float level) {
    static const char* texts[] = {"20%", "40%", "60%", "80%", "100%"};
    // Rounding before the cast keeps 0.8 / 0.2 at 4, index 3, even if the quotient falls slightly
    // short.
    const int i = std::clamp(int(std::lround(level / Step)) - 1, 0, 4);
    return texts[i];
}

}  // namespace Dorvek
