#pragma once
// The byte forms of the payloads players send each other in a room (the writers), and the game's
// answers to the check of RoomPayloadCheck.h: the car catalogue, the upgrade levels, the chat table
// and the bad-words filter.

#include <cstdint>

#include "game/online/RoomPayloadCheck.h"

namespace Dorvek::Network {
class BufferWriter;
}

namespace game {

class CarModel;
class PlayerMeta;
class PlayerStats;

}  // namespace game

namespace game::RoomPayloads {

// The sender's driving inputs as flags (each above 0.01 counts; steering by its sign beyond 0.01).
std::uint8_t InputFlags(float throttle, float brake, float handbrake, float boost, float steer,
                        int movingDirection);
std::uint8_t ClutchByte(float clutch);

// Writers: reset `w`, then the type byte and the body.
void WriteMeta(Dorvek::Network::BufferWriter& w, RadioMessageType type, const PlayerMeta& meta);
void WriteStats(Dorvek::Network::BufferWriter& w, const PlayerStats& stats);
void WriteCarModel(Dorvek::Network::BufferWriter& w, RadioMessageType type, const CarModel& model);
// False (and `w` left empty) when our own motion cannot be represented: a position beyond +-1000 m
// or a speed beyond 400 m/s would wrap on the wire.
bool WriteInPlaying(Dorvek::Network::BufferWriter& w, const Motion& motion);
void WriteChat(Dorvek::Network::BufferWriter& w, std::uint8_t category, std::uint8_t id);

// The game's catalogue, levels, chat table and bad-words filter.
const Checks& GameChecks();

}  // namespace game::RoomPayloads
