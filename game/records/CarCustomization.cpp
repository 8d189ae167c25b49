/*
 * Moves the eight ids of a customization through two layouts, single bytes for the network and
 * 32-bit slots for an array. Both use the same field order, from body material to vinyl colour,
 * and carry no names or tags. A change of order therefore has to be made in the writer and the
 * reader together.
 */
#include "game/records/CarCustomization.h"

#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "game/records/CarUpgrades.h"

namespace game {

void CarCustomization::WriteToBuffer(Dorvek::Network::BufferWriter& writer) const {
    // Asked once for the whole record, before the first byte goes in, so a short buffer is not
    // left with half of it.
    RequireRoom(writer, ByteSize);
    writer.AppendByte(bodyMaterialId)
        .AppendByte(glassMaterialId)
        .AppendByte(lightColorId)
        .AppendByte(shadowColorId)
        .AppendByte(rimColorId)
        .AppendByte(wheelId)
        .AppendByte(vinylId)
        .AppendByte(vinylColorId);
}

void CarCustomization::ReadFromBuffer(Dorvek::Network::BufferReader& reader) {
    // A copy keeps this record whole when the buffer runs short; suspension is not on the wire.
    CarCustomization read = *this;
    // Each read takes the next byte, so these statements must keep the writer's order.
    read.bodyMaterialId = reader.ReadByte();
    read.glassMaterialId = reader.ReadByte();
    read.lightColorId = reader.ReadByte();
    read.shadowColorId = reader.ReadByte();
    read.rimColorId = reader.ReadByte();
    read.wheelId = reader.ReadByte();
    read.vinylId = reader.ReadByte();
    read.vinylColorId = reader.ReadByte();
    *this = read;
}

int CarCustomization::WriteToArray(std::span<std::int32_t> array, int offset) const {
    CheckArrayRange(array.size(), offset, ArraySize);
    // Writes through this pointer are unchecked, which is why the range check comes first. With
    // offset 16, wheelId lands in slot 21.
    auto* out = array.data() + offset;
    out[0] = bodyMaterialId;
    out[1] = glassMaterialId;
    out[2] = lightColorId;
    out[3] = shadowColorId;
    out[4] = rimColorId;
    out[5] = wheelId;
    out[6] = vinylId;
    out[7] = vinylColorId;
    return ArraySize;
}

int CarCustomization::ReadFromArray(std::span<const std::int32_t> array, int offset) {
    CheckArrayRange(array.size(), offset, ArraySize);
    const auto* in = array.data() + offset;
    // The cast keeps the low eight bits: 260 is read as 4 and -1 as 255.
    bodyMaterialId = static_cast<std::uint8_t>(in[0]);
    glassMaterialId = static_cast<std::uint8_t>(in[1]);
    lightColorId = static_cast<std::uint8_t>(in[2]);
    shadowColorId = static_cast<std::uint8_t>(in[3]);
    rimColorId = static_cast<std::uint8_t>(in[4]);
    wheelId = static_cast<std::uint8_t>(in[5]);
    vinylId = static_cast<std::uint8_t>(in[6]);
    vinylColorId = static_cast<std::uint8_t>(in[7]);
    return ArraySize;
}

}  // namespace game
