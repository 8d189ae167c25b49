#pragma once
// A ghost: one run of a checkpoint road as the car's poses at the sync rate (15 a second), from the
// moment the car passed the road's first checkpoint to the moment its last counted checkpoint counted.
// The game keeps each road's best one in its data folder and uploads a new personal best; dorvek-web
// checks an upload against the road's checkpoints and hands the day's best to everyone.
//
// Byte form (little-endian), 7 bytes a sample, so a minute's run is about 6 KiB:
//   "DGH" 1 | mission u8 | car id u8 | checkpoints u8 | 0 u8 | samples u16 | origin 3 x f32
//   | per sample: position step from the previous decoded position, 3 x i8 in 1/16 m,
//     rotation x y z w, 4 x i8 in 1/127 | CRC-32 of everything before it, u32.
// The encoder steps from where the decoder will be, not where the car was, so rounding never adds up
// along a run; a step longer than 127/16 m (over 430 km/h) is cut and caught up by the next ones.
// A decoded record encodes to the same bytes again. Text form: Base64 of the bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvek::ghost {

inline constexpr int kSamplesPerSecond = 15;
// Five minutes: longer than any road's mission, so the cap only stops a hostile or runaway record.
inline constexpr std::size_t kMaxSamples = 5 * 60 * kSamplesPerSecond;
inline constexpr std::size_t kHeaderBytes = 22;
inline constexpr std::size_t kSampleBytes = 7;
inline constexpr std::size_t kMaxBytes = kHeaderBytes + kMaxSamples * kSampleBytes + 4;
// Faster than any car of the game goes between two samples, falls and ramps included.
inline constexpr float kMaxSpeed = 100.0f;  // m/s
// How far from a checkpoint's centre the car's path may pass and still have gone through it.
inline constexpr float kCheckpointRadius = 14.0f;  // m

struct Sample {
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};
    // x y z w; decoded ones as stored, to within 1/127 of unit length.
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};
};

struct Record {
    std::uint8_t mission = 0;      // the game's MissionType of the road
    std::uint8_t carId = 0;        // the car that drove it
    std::uint8_t checkpoints = 0;  // the number of the last checkpoint counted
    std::vector<Sample> samples;

    // Seconds from the first sample to the last.
    double Duration() const;
    // Milliseconds, the server's and the files' ranking unit.
    std::int64_t DurationMs() const;
    // True when this run beats `other`: further along the road, or as far in less time.
    bool Beats(const Record& other) const;
};

// The byte form; the samples past kMaxSamples are dropped.
std::string Encode(const Record& record);
// The record, or nothing with `error` saying why (wrong size, magic, version or checksum; too few or
// too many samples).
std::optional<Record> Decode(std::string_view bytes, std::string* error = nullptr);

std::string ToText(std::string_view bytes);
std::optional<std::string> FromText(std::string_view text);

// Whether `record` is a run a car could drive on the road whose checkpoints are `road` (in order):
// it starts at the first checkpoint, no step between samples is faster than kMaxSpeed, replaying the
// game's counting rule (a checkpoint counts when it lies at most `allowance` ahead of the count) along
// the path gets at least as far as the record's checkpoints, and the record ends within its last
// second at the checkpoint it claims. Empty when it is, else what is wrong, for the refusal and the log.
std::string Implausibility(const Record& record, const std::vector<std::array<float, 3>>& road,
                           std::uint32_t allowance);

}  // namespace dorvek::ghost
