/*
 * Packs a recorded run into a compact checksummed byte form, unpacks it again, carries it as
 * Base64 text and judges whether a car could have driven it. Encode and Decode keep the same
 * running position, moved by the same quantised steps, which is what keeps the two in agreement
 * along a run. An incoming text passes through FromText, then Decode, then Implausibility: each
 * refuses what it can see, and the last relies on the positions Decode has rebuilt. Beats and the
 * durations work from the number of samples, as the rate is fixed.
 */
#include "server/common/GhostRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dorvek::ghost {

namespace {

// A power of two, so a whole number of steps has an exact float value and Encode and Decode add up
// identical amounts.
constexpr float kStep = 1.0f / 16.0f;
// The last byte is the format's version; changing the layout means changing it, so that Decode
// refuses records of the other layout.
constexpr char kMagic[4] = {'D', 'G', 'H', 1};

std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutU16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutF32(std::string& out, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v);
}
// Does no bounds check: the caller has to know that four bytes exist at this offset. The cast
// through unsigned char keeps bytes from 0x80 up from sign-extending over the higher ones.
std::uint32_t GetU32(std::string_view in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}
float GetF32(std::string_view in, std::size_t at) {
    const std::uint32_t v = GetU32(in, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// Rounds to the nearest step and clamps evenly to both sides, so -128 is never produced. A
// rotation part of 0.5 at scale 127 is 63.5 and becomes 64.
std::int8_t Quantise(float v, float scale) {
    return static_cast<std::int8_t>(std::clamp(std::lround(v * scale), -127L, 127L));
}

bool Fail(std::string* error, const char* why) {
    if (error != nullptr) *error = why;
    return false;
}

float DistanceToSegment(const std::array<float, 3>& p, const std::array<float, 3>& a,
                        const std::array<float, 3>& b) {
    float ab[3], ap[3];
    float abLen2 = 0.0f, dot = 0.0f;
    for (int i = 0; i < 3; ++i) {
        ab[i] = b[i] - a[i];
        ap[i] = p[i] - a[i];
        abLen2 += ab[i] * ab[i];
        dot += ab[i] * ap[i];
    }
    // t is where p projects onto the segment, held between its two ends. When the car stood still,
    // a and b coincide and the division would be by nearly zero, so the distance to a is used.
    const float t = abLen2 > 1e-9f ? std::clamp(dot / abLen2, 0.0f, 1.0f) : 0.0f;
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = ap[i] - ab[i] * t;
        d2 += d * d;
    }
    return std::sqrt(d2);
}

}  // namespace

double Record::Duration() const {
    // n samples span n - 1 intervals, so 16 samples last one second.
    return samples.size() < 2 ? 0.0 : static_cast<double>(samples.size() - 1) / kSamplesPerSecond;
}

std::int64_t Record::DurationMs() const {
    // Multiplies before dividing to keep the fraction: one interval is 1000 / 15, which truncates
    // to 66 ms.
    return samples.size() < 2 ? 0 : static_cast<std::int64_t>(samples.size() - 1) * 1000 / kSamplesPerSecond;
}

bool Record::Beats(const Record& other) const {
    if (checkpoints != other.checkpoints) return checkpoints > other.checkpoints;
    // At a fixed rate fewer samples means less time. A full tie returns false, so an equal run
    // does not replace the one already held.
    return samples.size() < other.samples.size();
}

std::string Encode(const Record& record) {
    const std::size_t count = std::min(record.samples.size(), kMaxSamples);
    std::string out(kMagic, 4);
    out.push_back(static_cast<char>(record.mission));
    out.push_back(static_cast<char>(record.carId));
    out.push_back(static_cast<char>(record.checkpoints));
    out.push_back(0);
    PutU16(out, static_cast<std::uint16_t>(count));
    // The origin goes out as full floats taken from the first sample, so that sample's own step is
    // zero. An empty record gets a zero origin, and Decode refuses fewer than two samples.
    std::array<float, 3> at = count > 0 ? record.samples[0].position : std::array<float, 3>{};
    for (float v : at) PutF32(out, v);
    for (std::size_t i = 0; i < count; ++i) {
        const Sample& s = record.samples[i];
        for (int k = 0; k < 3; ++k) {
            // The difference is taken from the decoded position, so what rounding leaves over
            // enters the next step. A move of 0.09 m is 1.44 steps and is sent as 1, or 0.0625 m;
            // the other 0.0275 m is still in the next difference.
            const std::int8_t step = Quantise(s.position[k] - at[k], 1.0f / kStep);
            out.push_back(static_cast<char>(step));
            at[k] += static_cast<float>(step) * kStep;
        }
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(Quantise(s.rotation[k], 127.0f)));
    }
    // The checksum is computed over out before PutU32 appends to it, so it does not cover itself.
    PutU32(out, Crc32(out));
    return out;
}

std::optional<Record> Decode(std::string_view bytes, std::string* error) {
    // This comes first because the magic and the count below are read at fixed offsets without
    // further checks.
    if (bytes.size() < kHeaderBytes + 4 || bytes.size() > kMaxBytes) {
        Fail(error, "the record's size is out of range");
        return std::nullopt;
    }
    if (std::memcmp(bytes.data(), kMagic, 4) != 0) {
        Fail(error, "not a ghost record of this version");
        return std::nullopt;
    }
    const std::size_t count =
        static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
    if (count < 2 || count > kMaxSamples) {
        Fail(error, "the record's sample count is out of range");
        return std::nullopt;
    }
    // An exact match is what lets the sample loop read without bounds checks: 2 samples need 22 +
    // 14 + 4 = 40 bytes.
    if (bytes.size() != kHeaderBytes + count * kSampleBytes + 4) {
        Fail(error, "the record is torn (its size does not match its sample count)");
        return std::nullopt;
    }
    if (GetU32(bytes, bytes.size() - 4) != Crc32(bytes.substr(0, bytes.size() - 4))) {
        Fail(error, "the record's checksum does not match");
        return std::nullopt;
    }
    Record r;
    r.mission = static_cast<std::uint8_t>(bytes[4]);
    r.carId = static_cast<std::uint8_t>(bytes[5]);
    r.checkpoints = static_cast<std::uint8_t>(bytes[6]);
    std::array<float, 3> at{GetF32(bytes, 10), GetF32(bytes, 14), GetF32(bytes, 18)};
    for (float v : at) {
        // Every position is summed from this origin, so a NaN here would spread to all of them.
        // Just below 1e6 neighbouring floats are 1/16 apart, so a single step still moves the
        // position.
        if (!std::isfinite(v) || std::abs(v) > 1e6f) {
            Fail(error, "the record's origin is not a place on the map");
            return std::nullopt;
        }
    }
    r.samples.resize(count);
    std::size_t p = kHeaderBytes;
    for (Sample& s : r.samples) {
        for (int k = 0; k < 3; ++k) at[k] += static_cast<float>(static_cast<std::int8_t>(bytes[p++])) * kStep;
        s.position = at;
        // Only four zero bytes fall under the limit, since a single 1 already gives about 6.2e-5.
        // Such a rotation has no length to normalise by, so it becomes the identity.
        float len2 = 0.0f;
        for (int k = 0; k < 4; ++k) {
            s.rotation[k] = static_cast<float>(static_cast<std::int8_t>(bytes[p++])) / 127.0f;
            len2 += s.rotation[k] * s.rotation[k];
        }
        // Kept as stored (users normalise), so a decoded record encodes to the very same bytes.
        if (len2 < 1e-6f) s.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    return r;
}

std::string ToText(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // n input bytes fill n + 1 characters and the rest is padding: the single byte 0x01
        // becomes "AQ==".
        for (std::size_t k = 0; k < 4; ++k) out.push_back(k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=');
    }
    return out;
}

// Strict by design of its checks: a length that is not a multiple of four, a line break or any
// other character outside the alphabet refuses the whole text. Empty text decodes to an empty
// string, not to a refusal.
std::optional<std::string> FromText(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding counts only as the third or fourth character of the last group; elsewhere
            // '=' falls through to value, which gives -1. Once padding has begun, a further letter
            // is refused too.
            if (c == '=' && last && k >= 2) {
                ++pad;
                v <<= 6;
                continue;
            }
            const int d = value(c);
            if (d < 0 || pad > 0) return std::nullopt;
            v = (v << 6) | static_cast<std::uint32_t>(d);
        }
        out.push_back(static_cast<char>((v >> 16) & 0xFF));
        if (pad < 2) out.push_back(static_cast<char>((v >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<char>(v & 0xFF));
    }
    return out;
}

std::string Implausibility(const Record& record, const std::vector<std::array<float, 3>>& road,
                           std::uint32_t allowance) {
    const auto& s = record.samples;
    if (road.size() < 2) return "the road has no checkpoints to check against";
    if (s.size() < 2) return "the run has fewer than two samples";
    // Number 0 is the start, so a claim runs from 1 to road.size() - 1. This also keeps the road
    // lookup at the end within bounds.
    if (record.checkpoints == 0 || record.checkpoints >= road.size())
        return "the run's checkpoint count is not one of the road's checkpoints";
    if (DistanceToSegment(road[0], s[0].position, s[1].position) > kCheckpointRadius)
        return "the run does not start at the road's first checkpoint";
    // 100 m/s at 15 samples a second allows about 6.67 m between neighbours.
    const float maxStep = kMaxSpeed / kSamplesPerSecond;
    std::uint32_t count = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        float d2 = 0.0f;
        for (int k = 0; k < 3; ++k)
            d2 += (s[i].position[k] - s[i - 1].position[k]) * (s[i].position[k] - s[i - 1].position[k]);
        if (std::sqrt(d2) > maxStep)
            return "the car moves faster than any car between samples " + std::to_string(i - 1) + " and " +
                   std::to_string(i);
        // The game's rule: any checkpoint up to `allowance` ahead counts, and the count moves to it.
        for (std::uint32_t step = 1; step <= allowance && count + step < road.size(); ++step) {
            if (DistanceToSegment(road[count + step], s[i - 1].position, s[i].position) <=
                kCheckpointRadius) {
                count += step;
                // The loop's increment makes this 1, so the search restarts from the new count and
                // one segment can pass several checkpoints. With an allowance of 2 and a count of
                // 3, it tries 4 and 5; a hit on 5 moves on to 6 and 7.
                step = 0;
            }
        }
    }
    // Passing near a gate is looser than the game's gate itself (a car that skirts one counts here and
    // not in the game), so the path may reach further than the claim, never less far.
    if (count < record.checkpoints)
        return "the run passes checkpoint " + std::to_string(count) + " in order, not the " +
               std::to_string(record.checkpoints) + " it claims";
    // The game ends a run where its last checkpoint counted.
    bool endsThere = false;
    // At most 15 segments, one second's worth. Capping at size - 1 keeps i - 1 valid in a shorter
    // run; with 100 samples i goes from 85 to 99.
    const std::size_t tail = std::min<std::size_t>(s.size() - 1, kSamplesPerSecond);
    for (std::size_t i = s.size() - tail; i < s.size() && !endsThere; ++i)
        endsThere = DistanceToSegment(road[record.checkpoints], s[i - 1].position, s[i].position) <=
                    kCheckpointRadius;
    if (!endsThere) return "the run goes on after its last checkpoint";
    return {};
}

}  // namespace dorvek::ghost
