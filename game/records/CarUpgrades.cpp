/*
 * Converts upgrade levels and option flags to and from bytes and integers, and holds the two size
 * guards that CarModel shares. The field order is the format: both directions of a form must list
 * the fields alike, or levels end up in each other's place. The guards run before the first field
 * is touched.
 */
#include "game/records/CarUpgrades.h"

#include <stdexcept>
#include <string>

#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"

namespace game {

void CheckArrayRange(std::size_t size, int offset, int count) {
    // The sign is tested before the cast, because a negative offset would turn into a huge
    // unsigned number. Seven elements from offset 1 need a size of at least 8.
    if (offset < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > size) {
        throw std::out_of_range("car record: " + std::to_string(count) + " elements from offset " +
                                std::to_string(offset) + " do not fit an array of " + std::to_string(size));
    }
}

void RequireRoom(const Dorvek::Network::BufferWriter& writer, int size) {
    if (writer.Capacity() - writer.Length() < size) {
        throw Dorvek::Network::BufferError("car record: " + std::to_string(size) +
                                           " bytes do not fit the writer");
    }
}

void CarUpgrades::WriteToBuffer(Dorvek::Network::BufferWriter& writer) const {
    // The chained appends advance the writer one by one, so the total of five bytes and two 16-bit
    // values is checked up front.
    RequireRoom(writer, ByteSize);
    writer.AppendByte(acceleration)
        .AppendByte(handling)
        .AppendByte(speed)
        .AppendByte(brake)
        .AppendByte(nitros)
        .AppendUshort(static_cast<std::uint16_t>(options))
        .AppendUshort(static_cast<std::uint16_t>(driveMode));
}

void CarUpgrades::ReadFromBuffer(Dorvek::Network::BufferReader& reader) {
    // Read into a copy so a short buffer leaves this record as it was.
    CarUpgrades read;
    read.acceleration = reader.ReadByte();
    read.handling = reader.ReadByte();
    read.speed = reader.ReadByte();
    read.brake = reader.ReadByte();
    read.nitros = reader.ReadByte();
    read.options = static_cast<CarOptions>(reader.ReadUshort());
    read.driveMode = static_cast<CarOptions>(reader.ReadUshort());
    *this = read;
}

int CarUpgrades::WriteToArray(std::span<std::int32_t> array, int offset) const {
    CheckArrayRange(array.size(), offset, ArraySize);
    auto* out = array.data() + offset;
    out[0] = acceleration;
    out[1] = handling;
    out[2] = speed;
    out[3] = brake;
    out[4] = nitros;
    out[5] = static_cast<std::uint16_t>(options);
    out[6] = static_cast<std::uint16_t>(driveMode);
    return ArraySize;
}

int CarUpgrades::ReadFromArray(std::span<const std::int32_t> array, int offset) {
    CheckArrayRange(array.size(), offset, ArraySize);
    const auto* in = array.data() + offset;
    // The casts keep only the low 8 bits and do no range check: 256 reads as 0 and -1 as 255. The
    // flags below keep their low 16 bits in the same way.
    acceleration = static_cast<std::uint8_t>(in[0]);
    handling = static_cast<std::uint8_t>(in[1]);
    speed = static_cast<std::uint8_t>(in[2]);
    brake = static_cast<std::uint8_t>(in[3]);
    nitros = static_cast<std::uint8_t>(in[4]);
    options = static_cast<CarOptions>(static_cast<std::uint16_t>(in[5]));
    driveMode = static_cast<CarOptions>(static_cast<std::uint16_t>(in[6]));
    return ArraySize;
}

}  // namespace game
