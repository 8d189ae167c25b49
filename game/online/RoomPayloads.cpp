/*
 * Turns game state into room payloads and supplies the lookups that judge incoming ones. Each
 * writer empties the caller's buffer and puts the type byte first, so one buffer can serve message
 * after message. InputFlags and ClutchByte produce the two small bytes of a Motion, which
 * WriteInPlaying range-checks and packs.
 */
#include "game/online/RoomPayloads.h"

#include <cmath>

#include "framework/localization/BadWordsFinder.h"
#include "framework/network/BufferWriter.h"
#include "game/cars/Factory.h"
#include "game/online/RadioChatLogic.h"
#include "game/records/CarModel.h"
#include "game/records/CarsConfig.h"
#include "game/records/PlayerStats.h"
#include "game/session/PlayerMeta.h"

namespace game::RoomPayloads {

using Dorvek::Network::BufferWriter;

namespace {

// The largest quantised magnitude a sender may write; -32768 only comes from a value out of range.
constexpr int kMaxQuantised = 32767;

// Tests the rounded product, as rounding decides the last step: at 32.767, a position of 1000
// gives 32767 and fits, while 1000.02 gives about 32767.66, rounds to 32768 and is refused.
bool FitsQuantised(float value, float precision) {
    return std::isfinite(value) && std::fabs(std::nearbyintf(value * precision)) <= kMaxQuantised;
}

bool FitsVector(const glm::vec3& v, float precision) {
    return FitsQuantised(v.x, precision) && FitsQuantised(v.y, precision) && FitsQuantised(v.z, precision);
}

}  // namespace

// Opposite steering bits exclude each other, as do the direction bits, but throttle and brake may
// both be set. Throttle 1, steer -0.5 and direction 1 give 1 + 16 + 64 = 81.
std::uint8_t InputFlags(float throttle, float brake, float handbrake, float boost, float steer,
                        int movingDirection) {
    std::uint8_t flags = 0;
    if (throttle > 0.01f) flags |= Throttle;
    if (brake > 0.01f) flags |= Brake;
    if (handbrake > 0.01f) flags |= Handbrake;
    if (boost > 0.01f) flags |= Boost;
    if (steer < -0.01f) flags |= Steer_Left;
    if (steer > 0.01f) flags |= Steer_Right;
    if (movingDirection > 0) flags |= Direction_Forward;
    if (movingDirection < 0) flags |= Direction_Backward;
    return flags;
}

// NaN and both infinities give 0. Clamping before the cast keeps the result in 0..255, since
// converting an out-of-range float to a byte is undefined; 0.5 becomes 127.5, then 128.
std::uint8_t ClutchByte(float clutch) {
    if (!std::isfinite(clutch)) return 0;
    const float scaled = std::nearbyintf(std::fmin(std::fmax(clutch, 0.0f), 1.0f) * 255.0f);
    return static_cast<std::uint8_t>(scaled);
}

void WriteMeta(BufferWriter& w, RadioMessageType type, const PlayerMeta& meta) {
    w.Reset().AppendByte(static_cast<std::uint8_t>(type));
    meta.WriteToBuffer(w);
}

void WriteStats(BufferWriter& w, const PlayerStats& stats) {
    w.Reset().AppendByte(static_cast<std::uint8_t>(RadioMessageType::Stats));
    stats.WriteToBuffer(w);
}

void WriteCarModel(BufferWriter& w, RadioMessageType type, const CarModel& model) {
    w.Reset().AppendByte(static_cast<std::uint8_t>(type));
    model.WriteToBuffer(w);
}

bool WriteInPlaying(BufferWriter& w, const Motion& m) {
    w.Reset();
    const glm::vec4 q(m.rotation.x, m.rotation.y, m.rotation.z, m.rotation.w);
    // All ten components are tested before the first append, so a refused motion never leaves a
    // partial payload.
    const bool representable = FitsVector(m.position, precisionPosition) &&
                               FitsVector(m.velocity, precisionVeocity) &&
                               FitsQuantised(q.x, precisionRotaion) && FitsQuantised(q.y, precisionRotaion) &&
                               FitsQuantised(q.z, precisionRotaion) && FitsQuantised(q.w, precisionRotaion);
    if (!representable) return false;
    // The order is the wire format: three single bytes, then ten components of two bytes each,
    // making kInPlayingSize, 23. A change here needs the same change in ReadInPlaying.
    w.AppendByte(static_cast<std::uint8_t>(RadioMessageType::InPlaying))
        .AppendByte(m.inputs)
        .AppendByte(m.clutch)
        .AppendVector3(m.position, precisionPosition)
        .AppendQuaternion(m.rotation, precisionRotaion)
        .AppendVector3(m.velocity, precisionVeocity);
    return true;
}

void WriteChat(BufferWriter& w, std::uint8_t category, std::uint8_t id) {
    w.Reset()
        .AppendByte(static_cast<std::uint8_t>(RadioMessageType::ChatId))
        .AppendByte(category)
        .AppendByte(id);
}

const Checks& GameChecks() {
    // Filled by position, so the order must follow the fields of Checks: the car and wheel entries
    // have the same type, and swapping them would still compile.
    static const Checks checks{
        &RadioChatLogic::ChatExist,
        [](int id) { return Factory::Cars::Exist(id); },
        [](int id) { return Factory::Wheels::Exist(id); },
        [] { return CarsConfig::MaxLevel(); },
        [](std::string_view text) { return Dorvek::Localization::BadWordsFinder::HasBadWord(text); },
    };
    return checks;
}

}  // namespace game::RoomPayloads
