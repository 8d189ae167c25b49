#pragma once
// A car as described outside the scene: which car (`id`, -1 for none), its upgrades and its paint.
// The profile owns one per car; the realtime link sends the 18-byte form, the saved game packs the
// 16-integer form. Models are shared by pointer: Profile::Car::Add keeps the very object it is given.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/Json.h"
#include "game/records/CarCustomization.h"
#include "game/records/CarUpgrades.h"

namespace game {

class CarModel {
  public:
    static constexpr int ByteSize = 1 + CarUpgrades::ByteSize + CarCustomization::ByteSize;     // 18
    static constexpr int ArraySize = 1 + CarUpgrades::ArraySize + CarCustomization::ArraySize;  // 16

    std::int8_t id = -1;
    CarUpgrades upgrades;
    CarCustomization customization;

    void WriteToBuffer(Dorvek::Network::BufferWriter& writer) const;
    void ReadFromBuffer(Dorvek::Network::BufferReader& reader);
    // Returns 16; throws std::out_of_range, touching nothing, when the array is too short.
    int WriteToArray(std::span<std::int32_t> array, int offset) const;
    int ReadFromArray(std::span<const std::int32_t> array, int offset);

    bool operator==(const CarModel&) const = default;
};

DORVEK_RECORD(CarModel, id, upgrades, customization)

using CarModelPtr = std::shared_ptr<CarModel>;

}  // namespace game
