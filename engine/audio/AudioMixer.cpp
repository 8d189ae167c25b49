#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

namespace {

constexpr float kLimiterCeiling = 0.89f;  // -1 dBFS

// Advances a voice by `frames` output frames without producing sound.
void Skip(Voice& v, int frames, int rate) {
    if (!v.clip || v.clip->Frames() == 0) return;
    v.position += double(frames) * double(v.pitch) * double(v.clip->SampleRate()) / double(rate);
    const double len = double(v.clip->Frames());
    if (v.position >= len) {
        if (v.loop)
            v.position = std::fmod(v.position, len);
        else
            v.playing = false;
    }
}

void MixVoice(Voice& v, float* out, int frames, int rate, glm::vec2 target) {
    const auto& s = v.clip->Samples();
    const int ch = v.clip->Channels();
    const std::size_t len = v.clip->Frames();
    const double step = double(v.pitch) * double(v.clip->SampleRate()) / double(rate);
    constexpr float kScale = 1.0f / 32768.0f;
    if (v.fresh) {
        v.gainL = target.x;
        v.gainR = target.y;
        v.fresh = false;
    }
    // The gains glide from the last buffer's to this one's.
    float gl = v.gainL * kScale, gr = v.gainR * kScale;
    const float dl = (target.x - v.gainL) * kScale / float(frames);
    const float dr = (target.y - v.gainR) * kScale / float(frames);
    v.gainL = target.x;
    v.gainR = target.y;
    double pos = v.position;
    for (int i = 0; i < frames; ++i) {
        if (pos >= double(len)) {
            if (!v.loop) {
                v.playing = false;
                break;
            }
            pos = std::fmod(pos, double(len));
        }
        // Linear interpolation between neighbouring frames resamples for the pitch; a looped clip
        // reads its first frame after its last, so the loop has no seam.
        const std::size_t i0 = std::size_t(pos);
        const std::size_t i1 = i0 + 1 < len ? i0 + 1 : (v.loop ? 0 : i0);
        const float t = float(pos - double(i0));
        float l, r;
        if (ch == 2) {
            l = float(s[i0 * 2]) + float(s[i1 * 2] - s[i0 * 2]) * t;
            r = float(s[i0 * 2 + 1]) + float(s[i1 * 2 + 1] - s[i0 * 2 + 1]) * t;
        } else {
            l = r = float(s[i0]) + float(s[i1] - s[i0]) * t;
        }
        gl += dl;
        gr += dr;
        out[i * 2] += l * gl;
        out[i * 2 + 1] += r * gr;
        pos += step;
    }
    v.position = pos;
}

}  // namespace

Mixer& Mixer::Get() {
    static Mixer m;
    return m;
}

float DistanceGain(float d, float minDistance, float maxDistance) {
    minDistance = std::max(0.01f, minDistance);
    if (d <= minDistance) return 1.0f;
    if (d >= maxDistance) return 0.0f;
    float g = minDistance / d;
    const float fadeFrom = maxDistance - (maxDistance - minDistance) * 0.25f;
    if (d > fadeFrom) g *= (maxDistance - d) / (maxDistance - fadeFrom);
    return g;
}

glm::vec2 PanGains(float pan) {
    const float a = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * 3.14159265f;
    return {std::min(1.0f, std::cos(a) * 1.41421356f), std::min(1.0f, std::sin(a) * 1.41421356f)};
}

glm::vec2 Mixer::TargetGains(const Voice& v) const {
    if (v.mute) return {0.0f, 0.0f};
    float g = v.volume * (v.ignoreListener ? 1.0f : listenerVolume);
    if (!v.spatial || !listener.present) return {g, g};
    const glm::vec3 to = v.at - listener.position;
    const float d = glm::length(to);
    g *= DistanceGain(d, v.minDistance, v.maxDistance);
    // Close by the pan narrows to the centre, so a source passing through the listener does not flip.
    float pan = d > 1e-3f ? glm::dot(to / d, listener.right) : 0.0f;
    pan *= std::clamp(d / std::max(0.5f, v.minDistance * 0.5f), 0.0f, 1.0f);
    return PanGains(pan) * g;
}

void Mixer::AddLocked(const std::shared_ptr<Voice>& voice) {
    if (std::find(voices.begin(), voices.end(), voice) == voices.end()) voices.push_back(voice);
    if (scratch_.size() < voices.capacity()) scratch_.resize(voices.capacity());
}

void Mixer::Mix(float* out, int frames, int rate) {
    std::fill(out, out + std::size_t(frames) * 2, 0.0f);
    if (frames <= 0) return;
    std::lock_guard lock(mutex);
    // Rank what plays: voices that are not positional (the local car, the menus, music) come first,
    // then positional ones by how loud they arrive.
    std::size_t n = 0;
    bool announcing = false;
    for (auto& p : voices) {
        Voice& v = *p;
        if (!v.playing || v.paused || !v.clip || v.clip->Frames() == 0) continue;
        announcing = announcing || v.announcement;
        const glm::vec2 g = TargetGains(v);
        const float loud = std::max(g.x, g.y);
        scratch_[n++] = {&v, v.spatial ? loud : 2.0f + loud};
    }
    std::size_t keep = std::min(n, std::size_t(std::max(0, budget)));
    if (keep < n)
        std::nth_element(scratch_.begin(), scratch_.begin() + std::ptrdiff_t(keep),
                         scratch_.begin() + std::ptrdiff_t(n),
                         [](const Candidate& a, const Candidate& b) { return a.rank > b.rank; });
    // The duck falls in about 0.1 s and recovers in about 0.6 s.
    const float seconds = float(frames) / float(rate);
    const float duckTarget = announcing ? duckLevel : 1.0f;
    const float rateOf = duckTarget < duck_ ? 10.0f : 1.6f;
    duck_ += (duckTarget - duck_) * std::clamp(seconds * rateOf, 0.0f, 1.0f);
    for (std::size_t i = 0; i < n; ++i) {
        Voice& v = *scratch_[i].voice;
        if (i >= keep) {
            // Dropped for now: it keeps time and comes back gliding from silence.
            Skip(v, frames, rate);
            v.gainL = v.gainR = 0.0f;
            v.fresh = false;
            continue;
        }
        glm::vec2 g = TargetGains(v);
        // The glide from the last buffer's gains covers the duck's change too.
        if (v.music) g *= duck_;
        MixVoice(v, out, frames, rate, g);
    }
    // The limiter: a sum that would pass the ceiling is turned down for the whole buffer at once; the
    // gain then recovers over about 0.3 s, never above what this buffer allows, so nothing clips.
    float peak = 0.0f;
    for (int i = 0; i < frames * 2; ++i) peak = std::max(peak, std::abs(out[i]));
    const float wanted = peak > kLimiterCeiling ? kLimiterCeiling / peak : 1.0f;
    const float from = limiter_;
    const bool attack = wanted < from;
    const float to = attack ? wanted : from + (wanted - from) * std::clamp(seconds * 3.0f, 0.0f, 1.0f);
    if (from != 1.0f || to != 1.0f) {
        for (int i = 0; i < frames; ++i) {
            const float g = attack ? to : from + (to - from) * float(i + 1) / float(frames);
            out[i * 2] *= g;
            out[i * 2 + 1] *= g;
        }
    }
    limiter_ = to;
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    stats_ = {int(n), int(keep), duck_, limiter_};
    // Ended voices leave the list; their sources still hold them (a source removes its voices itself
    // when it goes), so nothing is freed here either.
    std::erase_if(voices, [](const std::shared_ptr<Voice>& v) { return !v->playing; });
}

MixStats Mixer::LastStats() {
    std::lock_guard lock(mutex);
    return stats_;
}

}  // namespace engine::audio
