/*
 * Decides whether a payload from a peer may be used, touching no game state. Validate picks the
 * rules by the first byte, checks the length before indexing further, then judges the content; it
 * returns the type, or nothing with the reason left in its why argument. The name and car rules
 * return their reason as text, empty when nothing is wrong. What only the game knows, such as
 * which cars exist, comes in through the callbacks in Checks.
 */
#include "game/online/RoomPayloadCheck.h"

#include <cmath>

#include "framework/network/BufferError.h"
#include "framework/network/BufferReader.h"
#include "framework/storage/Utf8.h"
#include "game/records/CarModel.h"
#include "game/records/MissionType.h"

namespace game::RoomPayloads {

using Dorvek::Network::BufferReader;

namespace {

// The largest quantised magnitude a sender may write; -32768 only comes from a value out of range.
constexpr int kMaxQuantised = 32767;

// Reads the raw shorts of a vector or quaternion so the range check sees what was sent.
bool ShortsInRange(std::span<const std::uint8_t> bytes, int offset, int count) {
    // Each short is sent low byte first: 00 80 gives -32768 and is refused, 01 80 gives -32767 and
    // passes. The span is indexed unchecked, so the caller must have tested the payload's size.
    for (int i = 0; i < count; ++i) {
        const auto lo = bytes[static_cast<std::size_t>(offset + 2 * i)];
        const auto hi = bytes[static_cast<std::size_t>(offset + 2 * i + 1)];
        const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
        if (value < -kMaxQuantised) return false;
    }
    return true;
}

bool IsControl(char32_t c) {
    // Besides the ASCII and C1 control ranges this catches U+2028 and U+2029, the line and
    // paragraph separators, which could break a name over two lines.
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

}  // namespace

// Gives the first problem found. The order matters: decoding and the bad-word callback only get
// text already known to be valid UTF-8, and the length limit counts decoded characters, so a
// two-byte letter counts once.
std::string NameProblem(std::string_view name, const Checks& checks) {
    if (name.empty()) return "empty name";
    if (!Dorvek::Utf8::IsValid(name)) return "name is not valid UTF-8";
    const std::u32string characters = Dorvek::Utf8::Decode(name);
    if (characters.size() > static_cast<std::size_t>(kMaxNameCharacters))
        return "name longer than " + std::to_string(kMaxNameCharacters) + " characters";
    for (char32_t c : characters)
        if (IsControl(c)) return "name with a control character";
    if (checks.hasBadWord && checks.hasBadWord(name)) return "name with a bad word";
    return {};
}

std::string CarModelProblem(const CarModel& model, const Checks& checks) {
    // Id -1 passes at once, with upgrades and wheel left unexamined. Any other negative id is
    // refused even when no carExists callback is set.
    if (model.id == -1) return {};
    if (model.id < 0 || (checks.carExists && !checks.carExists(model.id)))
        return "car id " + std::to_string(model.id) + " does not exist";
    const CarUpgrades& u = model.upgrades;
    const int maxLevel = checks.maxLevel ? checks.maxLevel() : 255;
    for (int level : {int{u.acceleration}, int{u.handling}, int{u.speed}, int{u.brake}, int{u.nitros}})
        if (level > maxLevel)
            return "upgrade level " + std::to_string(level) + " above " + std::to_string(maxLevel);
    // Going through an unsigned 16-bit value makes a negative one large, so -1 becomes 65535 and
    // is refused as well.
    if (static_cast<std::uint16_t>(u.options) > 0xFF || static_cast<std::uint16_t>(u.driveMode) > 0xFF)
        return "unknown car options";
    if (checks.wheelExists && !checks.wheelExists(model.customization.wheelId))
        return "wheel id " + std::to_string(model.customization.wheelId) + " does not exist";
    return {};
}

std::string ReadName(BufferReader& r) {
    return r.ReadString();
}

// The order of the reads is the wire layout, and Validate's range checks rely on it: after the
// type byte come two single bytes, the position from byte 3, the rotation from 9 and the velocity
// from 17, 23 bytes in all.
Motion ReadInPlaying(BufferReader& r) {
    Motion m;
    m.inputs = r.ReadByte();
    m.clutch = r.ReadByte();
    m.position = r.ReadVector3(precisionPosition);
    m.rotation = r.ReadQuaternion(precisionRotaion);
    m.velocity = r.ReadVector3(precisionVeocity);
    return m;
}

std::optional<RadioMessageType> Validate(std::span<const std::uint8_t> payload, const Checks& checks,
                                         std::string& why) {
    // The caller may reuse the string, so an old reason must not survive; it is still empty when a
    // payload passes.
    why.clear();
    if (payload.empty()) {
        why = "empty payload";
        return std::nullopt;
    }
    const auto type = static_cast<RadioMessageType>(payload[0]);
    const int size = static_cast<int>(payload.size());
    auto wrongLength = [&](int expected) {
        why = std::string(RadioMessageTypeName(payload[0])) + " of " + std::to_string(size) +
              " bytes instead of " + std::to_string(expected);
        return std::nullopt;
    };
    try {
        BufferReader r;
        r.Reset(payload);
        r.Advance(1);
        switch (type) {
            case RadioMessageType::Welcome:
            case RadioMessageType::Meta: {
                // Byte 1 holds the name's length in bytes, so a five-byte name needs a payload of
                // exactly 7. Size is tested before payload[1] is read, in the condition and in the
                // argument alike, because a lone type byte has no byte 1.
                if (size < 2 || size != 2 + payload[1]) return wrongLength(size < 2 ? 2 : 2 + payload[1]);
                // The raw bytes: reading as text would already have mended malformed UTF-8.
                why = NameProblem({reinterpret_cast<const char*>(payload.data()) + 2, payload[1]}, checks);
                if (!why.empty()) return std::nullopt;
                return type;
            }
            case RadioMessageType::Stats: {
                if (size != kStatsSize) return wrongLength(kStatsSize);
                if (payload[1] >= MissionTypeCount) {
                    why = "unknown mission " + std::to_string(payload[1]);
                    return std::nullopt;
                }
                // Steps over the mission byte, checked above by index, so that the score is read
                // from byte 2. NaN and infinities are refused.
                r.Advance(1);
                if (!std::isfinite(r.ReadFloat())) {
                    why = "score is not finite";
                    return std::nullopt;
                }
                return type;
            }
            case RadioMessageType::CarModel:
            case RadioMessageType::InGarage: {
                if (size != kCarModelSize) return wrongLength(kCarModelSize);
                CarModel model;
                // Parsed into a scratch model just to be judged; whoever uses the payload reads it
                // again from the body.
                model.ReadFromBuffer(r);
                why = CarModelProblem(model, checks);
                if (!why.empty()) return std::nullopt;
                return type;
            }
            case RadioMessageType::InPlaying: {
                if (size != kInPlayingSize) return wrongLength(kInPlayingSize);
                if ((payload[1] & Steer_Left) && (payload[1] & Steer_Right)) {
                    why = "steering both ways";
                    return std::nullopt;
                }
                if ((payload[1] & Direction_Forward) && (payload[1] & Direction_Backward)) {
                    why = "moving both ways";
                    return std::nullopt;
                }
                // Offsets count from the start of the payload, type byte included. This looks at
                // the raw shorts before ReadInPlaying turns them into floats.
                if (!ShortsInRange(payload, 3, 3) || !ShortsInRange(payload, 9, 4) ||
                    !ShortsInRange(payload, 17, 3)) {
                    why = "motion outside the quantisation range";
                    return std::nullopt;
                }
                const Motion m = ReadInPlaying(r);
                const float norm =
                    glm::length(glm::vec4(m.rotation.x, m.rotation.y, m.rotation.z, m.rotation.w));
                // Quantised components rarely give a length of exactly 1, hence the margin: 0.95
                // passes, while an all-zero rotation has length 0 and is refused.
                if (norm < 0.9f || norm > 1.1f) {
                    why = "rotation is not a unit quaternion";
                    return std::nullopt;
                }
                return type;
            }
            case RadioMessageType::ChatId: {
                if (size != kChatIdSize) return wrongLength(kChatIdSize);
                // Unlike the car and wheel checks, a missing callback refuses here: without
                // chatExists no chat line passes.
                if (!checks.chatExists || !checks.chatExists(payload[1], payload[2])) {
                    why = "chat line " + std::to_string(payload[1]) + "_" + std::to_string(payload[2]) +
                          " does not exist";
                    return std::nullopt;
                }
                return type;
            }
            // Null and any byte without a case of its own leave the switch and are refused below
            // as unknown. A new message type therefore needs a case here before peers' payloads of
            // it are accepted.
            case RadioMessageType::Null:
                break;
        }
    } catch (const Dorvek::Network::BufferError& e) {
        // A BufferError thrown while reading becomes an ordinary refusal, so the caller handles it
        // like any other bad payload.
        why = std::string("unreadable payload: ") + e.what();
        return std::nullopt;
    }
    why = "unknown payload type " + std::to_string(payload[0]);
    return std::nullopt;
}

}  // namespace game::RoomPayloads
