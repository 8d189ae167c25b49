/*
 * Loads sound files by asset path and decodes them completely into 16-bit samples. Load consults a
 * cache under a lock, finds and reads the file without it, lets Decode choose a decoder from the
 * leading bytes, and caches the result only on success. The clip keeps its own sample rate, so
 * resampling is left to whoever plays it.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <cmath>
#include <map>
#include <mutex>

#include "engine/assets/Assets.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb/stb_vorbis.h>
#pragma GCC diagnostic pop
#undef L
#undef C
#undef R

namespace engine {

namespace {
// Guards the map below and not the clips in it. Both are function-local statics, so they are built
// at first use, whatever the order of static initialisation.
std::mutex& CacheMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, std::shared_ptr<AudioClip>>& Cache() {
    static std::map<std::string, std::shared_ptr<AudioClip>> c;
    return c;
}
}  // namespace

AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<std::int16_t> samples)
    : name_(std::move(name)), channels_(channels), sampleRate_(sampleRate), samples_(std::move(samples)) {}

// Goes by the content, not by the file extension, so a misnamed file still decodes. The name
// serves for the clip and for log messages.
std::shared_ptr<AudioClip> AudioClip::Decode(const std::vector<std::uint8_t>& bytes,
                                             const std::string& name) {
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
        int channels = 0, rate = 0;
        short* out = nullptr;
        // The decoder takes its length as an int, so a larger buffer has to be turned away before
        // the cast.
        if (bytes.size() > 0x7fffffff) return nullptr;
        // Returns frames per channel and a malloc'd buffer that we must free on every path. 1000
        // stereo frames mean 2000 samples in it.
        const int frames = stb_vorbis_decode_memory(bytes.data(), int(bytes.size()), &channels, &rate, &out);
        if (frames <= 0 || !out || channels < 1 || channels > 2) {
            if (out) std::free(out);
            Log::Error("[Audio] Cannot decode the OGG clip " + name);
            return nullptr;
        }
        std::vector<std::int16_t> samples(out, out + std::size_t(frames) * std::size_t(channels));
        std::free(out);
        return std::make_shared<AudioClip>(name, channels, rate, std::move(samples));
    }
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        // SDL reads straight from the vector without copying it. The 1 passed to SDL_LoadWAV_RW
        // makes that call close the stream, even when it fails.
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
        SDL_AudioSpec spec{};
        Uint8* buf = nullptr;
        Uint32 len = 0;
        if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len)) {
            Log::Error("[Audio] Cannot decode the WAV clip " + name);
            return nullptr;
        }
        SDL_AudioCVT cvt;
        // More than two channels are folded down to stereo, while the rate passed for input and
        // output is the same.
        const int channels = spec.channels >= 2 ? 2 : 1;
        if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, Uint8(channels),
                              spec.freq) < 0) {
            SDL_FreeWAV(buf);
            return nullptr;
        }
        // SDL converts in place and may need room for intermediate steps, so the buffer is len
        // times len_mult.
        std::vector<std::uint8_t> work(std::size_t(len) * std::size_t(std::max(1, cvt.len_mult)));
        std::memcpy(work.data(), buf, len);
        SDL_FreeWAV(buf);
        cvt.buf = work.data();
        cvt.len = int(len);
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return nullptr;
        // len_cvt is filled in only by a conversion. 1000 bytes of 8-bit mono become 2000 bytes,
        // hence 1000 samples.
        const std::size_t outBytes = cvt.needed ? std::size_t(cvt.len_cvt) : std::size_t(len);
        std::vector<std::int16_t> samples(outBytes / 2);
        std::memcpy(samples.data(), work.data(), samples.size() * 2);
        return std::make_shared<AudioClip>(name, channels, spec.freq, std::move(samples));
    }
    Log::Error("[Audio] Unknown audio format in " + name);
    return nullptr;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& assetPath) {
    {
        // The lock is released before the slow file work. Two threads that miss together both
        // decode, and the later result stays in the cache.
        std::lock_guard lock(CacheMutex());
        if (auto it = Cache().find(assetPath); it != Cache().end()) return it->second;
    }
    std::optional<std::filesystem::path> path;
    // The path is tried as given first, then .ogg before .wav. The regular-file test stops a
    // folder of the same name from matching, and the reset leaves path empty when nothing fits.
    for (const char* ext : {"", ".ogg", ".wav"}) {
        path = Assets::Resolve(assetPath + ext);
        if (path && std::filesystem::is_regular_file(*path)) break;
        path.reset();
    }
    if (!path) {
        Log::Error("[Audio] Missing clip " + assetPath);
        return nullptr;
    }
    auto text = Files::Read(*path);
    if (!text) {
        Log::Error("[Audio] Cannot read " + path->string());
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(text->begin(), text->end());
    auto clip = Decode(bytes, assetPath);
    if (clip) {
        std::lock_guard lock(CacheMutex());
        Cache()[assetPath] = clip;
    }
    return clip;
}

// A mono sine peaking at 12000 of 32767. Half a second at 22050 Hz gives 11025 samples; negative
// seconds give an empty clip.
std::shared_ptr<AudioClip> AudioClip::Tone(float hz, float seconds, int rate) {
    const std::size_t n = std::size_t(std::max(0.0f, seconds) * float(rate));
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = std::int16_t(std::sin(6.2831853 * double(hz) * double(i) / double(rate)) * 12000.0);
    return std::make_shared<AudioClip>("Tone", 1, rate, std::move(s));
}

// Drops only the cache's references. Clips still held elsewhere live on, and the next Load decodes
// a new copy.
void AudioClip::ClearCache() {
    std::lock_guard lock(CacheMutex());
    Cache().clear();
}

}  // namespace engine
