/*
 * Keeps a player's figures for the missions, reduces them to the one score that counts for the
 * current mission, and formats that score as text. UpdateScoreValue() picks the score and
 * UpdateScoreText() formats it, so they run in that order for local figures. Only the mission and
 * the score travel in the 5-byte form; the separate figures and the text do not.
 */
#include "game/records/PlayerStats.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"

namespace game {

// The mission is left as it is; only the figures, the score and its text start over.
void PlayerStats::Reset() {
    Score = "0";
    soccer = basket = bowling = collectible = 0;
    attack = drift = jump = speed = distance = 0.0f;
    checkpoints = 0;
    score = 0.0f;
}

void PlayerStats::UpdateScoreValue() {
    switch (mission) {
        case MissionType::Soccer:
            score = static_cast<float>(soccer);
            break;
        case MissionType::Basket:
            score = static_cast<float>(basket);
            break;
        case MissionType::Bowling:
            score = static_cast<float>(bowling);
            break;
        case MissionType::Collectible:
            score = static_cast<float>(collectible);
            break;
        case MissionType::Attack:
            score = attack;
            break;
        case MissionType::Drift:
            score = drift;
            break;
        case MissionType::Jump:
            score = jump;
            break;
        case MissionType::Speed:
            score = speed;
            break;
        case MissionType::Distance:
            score = distance;
            break;
        case MissionType::Offroad:
        case MissionType::Skyroad:
        case MissionType::Speedroad:
        case MissionType::SpeedroadReverse:
        case MissionType::SkyroadRevese:
        case MissionType::OffroadCylinder:
        case MissionType::Bigloop:
            score = static_cast<float>(checkpoints);
            break;
        // Rests and unknown missions have no figure of their own, so the previous score stays.
        default:
            break;
    }
}

void PlayerStats::UpdateScoreText(MissionType targetMission) {
    // A score earned in another mission must not show under the target one, so it becomes zero and
    // the text reads "0.00" or "0", depending on this record's own mission.
    if (mission != targetMission) score = 0.0f;
    switch (mission) {
        case MissionType::WaitForPlayers:
        case MissionType::Free:
            // During a rest the last text is kept.
            break;
        case MissionType::Attack:
        case MissionType::Drift:
        case MissionType::Jump:
        case MissionType::Speed:
        case MissionType::Distance:
            Score = FormatTwoDecimals(score);
            break;
        default:
            // A byte from the wire may name no mission at all; only known missions get a text.
            if (static_cast<int>(mission) < MissionTypeCount) Score = FormatGeneral(score);
            break;
    }
}

std::string FormatGeneral(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // The shortest text that reads back as the same float: "2" for 2, "2.5" for 2.5.
    char text[64];
    // Negative zero equals 0.0f, so the conditional drops its sign and "-0" never appears.
    // to_chars writes no terminator, hence the string is built from the end pointer.
    const auto result = std::to_chars(text, text + sizeof(text), value == 0.0f ? 0.0f : value);
    return std::string(text, result.ptr);
}

std::string FormatTwoDecimals(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    // The largest float has 39 digits before the point, so sign, decimals and terminator still fit
    // in 64 characters.
    std::snprintf(buffer, sizeof(buffer), "%.2f", static_cast<double>(value));
    std::string text(buffer);
    // A negative value that rounds to zero shows as zero, without a sign.
    if (text == "-0.00") text = "0.00";
    return text;
}

void PlayerStats::WriteToBuffer(Dorvek::Network::BufferWriter& writer) const {
    // Checked for both fields together, so the mission byte is not written without its score.
    if (writer.Capacity() - writer.Length() < ByteSize) {
        throw Dorvek::Network::BufferError("PlayerStats: 5 bytes do not fit the writer");
    }
    writer.AppendByte(static_cast<std::uint8_t>(mission)).AppendFloat(score);
}

void PlayerStats::ReadFromBuffer(Dorvek::Network::BufferReader& reader) {
    // The length is checked from the current position before the first read, so a short payload
    // changes neither field. Bytes beyond the five are left unread.
    const auto start = reader.Posision();
    if (reader.Bytes().size() < static_cast<std::size_t>(start) + ByteSize) {
        throw Dorvek::Network::BufferError("PlayerStats: the Stats payload is shorter than 5 bytes");
    }
    mission = static_cast<MissionType>(reader.ReadByte());
    score = reader.ReadFloat();
    // A score that is not a number would make the ranking meaningless for everyone in the room.
    if (!std::isfinite(score)) score = 0.0f;
}

}  // namespace game
