/*
 * Moves a car between memory and its two flat forms, in the order id, upgrades, customization. The
 * nested records handle their own fields, so their sizes decide where the next part starts.
 */
#include "game/records/CarModel.h"

#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"

namespace game {

void CarModel::WriteToBuffer(Dorvek::Network::BufferWriter& writer) const {
    // Room for the whole car is checked first; with 10 bytes free, id and upgrades would fit and
    // the customization would not.
    RequireRoom(writer, ByteSize);
    writer.AppendSbyte(id);
    upgrades.WriteToBuffer(writer);
    customization.WriteToBuffer(writer);
}

void CarModel::ReadFromBuffer(Dorvek::Network::BufferReader& reader) {
    CarModel read = *this;
    read.id = reader.ReadSbyte();
    read.upgrades.ReadFromBuffer(reader);
    read.customization.ReadFromBuffer(reader);
    *this = read;
}

int CarModel::WriteToArray(std::span<std::int32_t> array, int offset) const {
    CheckArrayRange(array.size(), offset, ArraySize);
    array[static_cast<std::size_t>(offset)] = id;
    upgrades.WriteToArray(array, offset + 1);
    customization.WriteToArray(array, offset + 1 + CarUpgrades::ArraySize);
    return ArraySize;
}

int CarModel::ReadFromArray(std::span<const std::int32_t> array, int offset) {
    CheckArrayRange(array.size(), offset, ArraySize);
    id = static_cast<std::int8_t>(array[static_cast<std::size_t>(offset)]);
    upgrades.ReadFromArray(array, offset + 1);
    // From offset 0 the upgrades take elements 1 to 7, so the customization starts at 8.
    customization.ReadFromArray(array, offset + 1 + CarUpgrades::ArraySize);
    return ArraySize;
}

}  // namespace game
