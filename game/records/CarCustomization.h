#pragma once
// How a car is painted and fitted. The ids are resolved by the Factory: body and glass name material
// entries, the colour ids name Color entries, wheelId a wheel entry, vinylId a position among the vinyls.
// `suspension` is kept in the profile only: it is not part of the byte or integer-array forms.

#include <cstdint>
#include <span>

#include "engine/core/Json.h"

namespace Dorvek::Network {
class BufferWriter;
class BufferReader;
}  // namespace Dorvek::Network

namespace game {

struct CarCustomization {
    static constexpr int ByteSize = 8;
    static constexpr int ArraySize = 8;

    std::uint8_t bodyMaterialId = 0;
    std::uint8_t glassMaterialId = 0;
    std::uint8_t lightColorId = 0;
    std::uint8_t shadowColorId = 0;
    std::uint8_t rimColorId = 0;
    std::uint8_t wheelId = 0;
    std::uint8_t vinylId = 0;
    std::uint8_t vinylColorId = 0;
    std::uint8_t suspension = 0;

    void WriteToBuffer(Dorvek::Network::BufferWriter& writer) const;
    void ReadFromBuffer(Dorvek::Network::BufferReader& reader);
    // Returns the number of elements used (8); throws std::out_of_range, touching nothing, when short.
    int WriteToArray(std::span<std::int32_t> array, int offset) const;
    int ReadFromArray(std::span<const std::int32_t> array, int offset);

    bool operator==(const CarCustomization&) const = default;
};

DORVEK_RECORD(CarCustomization, bodyMaterialId, glassMaterialId, lightColorId, shadowColorId, rimColorId,
              wheelId, vinylId, vinylColorId, suspension)

}  // namespace game
