#pragma once
// A player's running statistics for the current mission. Only `mission` and `score` travel (the Stats
// message); remote players' other counters stay zero on this device.

#include <cstdint>
#include <string>

#include "game/records/MissionType.h"

namespace Dorvek::Network {
class BufferWriter;
class BufferReader;
}  // namespace Dorvek::Network

namespace game {

class PlayerStats {
  public:
    static constexpr int ByteSize = 5;

    MissionType mission = MissionType::WaitForPlayers;
    std::int32_t soccer = 0;
    std::int32_t basket = 0;
    std::int32_t bowling = 0;
    std::int32_t collectible = 0;
    float attack = 0.0f;
    float drift = 0.0f;
    float jump = 0.0f;
    float speed = 0.0f;
    float distance = 0.0f;
    std::int32_t checkpoints = 0;
    float score = 0.0f;       // the statistic the mission ranks by
    std::string Score = "0";  // the text shown for `score`

    // Zeroes every counter and the score (text "0"); keeps `mission`.
    void Reset();
    // Sets `score` from the statistic that `mission` ranks by; rests leave it alone.
    void UpdateScoreValue();
    // Zeroes `score` when this player is in another mission than `targetMission`, then renders it by
    // the player's own mission: whole-number missions in the general format, the measured ones with
    // two decimals, rests keep their text.
    void UpdateScoreText(MissionType targetMission);

    // Byte form: mission (one byte), score (float). Reading a short payload throws BufferError and
    // changes nothing; a score that is not finite reads as 0.
    void WriteToBuffer(Dorvek::Network::BufferWriter& writer) const;
    void ReadFromBuffer(Dorvek::Network::BufferReader& reader);
};

// The score texts: the general form of a whole number ("2", "17") and the two-decimal form ("123.46").
std::string FormatGeneral(float value);
std::string FormatTwoDecimals(float value);

}  // namespace game
