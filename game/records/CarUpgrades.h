#pragma once
// A car's upgrade levels (0..CarsConfig::MaxLevel()) and its options, with the byte form (9 bytes) and
// the integer-array form (7 elements) that the realtime link and the saved game carry.

#include <cstdint>
#include <span>

#include "engine/core/Json.h"
#include "game/records/CarOptions.h"

namespace Dorvek::Network {
class BufferWriter;
class BufferReader;
}  // namespace Dorvek::Network

namespace game {

struct CarUpgrades {
    static constexpr int ByteSize = 9;
    static constexpr int ArraySize = 7;

    std::uint8_t acceleration = 0;
    std::uint8_t handling = 0;
    std::uint8_t speed = 0;
    std::uint8_t brake = 0;
    std::uint8_t nitros = 0;
    CarOptions options = CarOptions::None;
    CarOptions driveMode = CarOptions::None;

    bool UseNitros() const { return HasAny(options, CarOptions::Nitros); }
    void SetUseNitros(bool on) { SetOption(CarOptions::Nitros, on); }
    bool UseTurbo() const { return HasAny(options, CarOptions::Turbo); }
    void SetUseTurbo(bool on) { SetOption(CarOptions::Turbo, on); }
    bool UseExhaustFlame() const { return HasAny(options, CarOptions::ExhaustFlame); }
    void SetUseExhaustFlame(bool on) { SetOption(CarOptions::ExhaustFlame, on); }

    // Byte form; the buffers throw (and advance nothing) when the value does not fit.
    void WriteToBuffer(Dorvek::Network::BufferWriter& writer) const;
    void ReadFromBuffer(Dorvek::Network::BufferReader& reader);
    // Integer-array form starting at `offset`; returns the number of elements used (7). Throws
    // std::out_of_range, touching nothing, when the array is too short.
    int WriteToArray(std::span<std::int32_t> array, int offset) const;
    int ReadFromArray(std::span<const std::int32_t> array, int offset);

    bool operator==(const CarUpgrades&) const = default;

  private:
    void SetOption(CarOptions flag, bool on) { options = on ? (options | flag) : (options & ~flag); }
};

DORVEK_RECORD(CarUpgrades, acceleration, handling, speed, brake, nitros, options, driveMode)

// Throws BufferError unless `writer` has room for `size` more bytes, so a record is written whole or not
// at all.
void RequireRoom(const Dorvek::Network::BufferWriter& writer, int size);

// Throws std::out_of_range unless [offset, offset + count) lies inside an array of `size` elements.
void CheckArrayRange(std::size_t size, int offset, int count);

}  // namespace game
