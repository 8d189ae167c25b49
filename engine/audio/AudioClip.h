#pragma once
// engine::AudioClip: decoded audio, kept as interleaved 16-bit samples at the clip's own rate and
// channel count (1 or 2). Decoding (OGG Vorbis through stb_vorbis, WAV through SDL) needs no audio
// device, so clips load headless and tests can read their length.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
  public:
    AudioClip(std::string name, int channels, int sampleRate, std::vector<std::int16_t> samples);

    const std::string& Name() const { return name_; }
    int Channels() const { return channels_; }
    int SampleRate() const { return sampleRate_; }
    // Frames (one sample per channel).
    std::size_t Frames() const { return channels_ > 0 ? samples_.size() / channels_ : 0; }
    float LengthSeconds() const { return sampleRate_ > 0 ? float(Frames()) / float(sampleRate_) : 0.0f; }
    const std::vector<std::int16_t>& Samples() const { return samples_; }

    // An audio asset by path ("Musics/Menu_1", extension optional: .ogg, .wav); nullptr when missing or
    // undecodable (logged). Cached by path.
    static std::shared_ptr<AudioClip> Load(const std::string& assetPath);
    static std::shared_ptr<AudioClip> Decode(const std::vector<std::uint8_t>& fileBytes,
                                             const std::string& name);
    // A clip of `seconds` of silence-free test tone (tests and placeholders).
    static std::shared_ptr<AudioClip> Tone(float frequencyHz, float seconds, int sampleRate = 22050);
    static void ClearCache();

  private:
    std::string name_;
    int channels_;
    int sampleRate_;
    std::vector<std::int16_t> samples_;
};

}  // namespace engine
