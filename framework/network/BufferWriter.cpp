/*
 * Encodes values into a fixed array, checking the room left before a byte is written. Numbers go
 * through the header's AppendLittle, which shifts bytes out lowest first and so gives the same
 * bytes on any host; blocks are copied as they lie in memory. Field order and precision must match
 * the calls made on BufferReader.
 */
#include "framework/network/BufferWriter.h"

#include <bit>
#include <cmath>
#include <limits>

namespace Dorvek::Network {

BufferWriter::BufferWriter(int capacity) : bytes_(static_cast<std::size_t>(capacity > 0 ? capacity : 0)) {}

void BufferWriter::ThrowFull() {
    throw BufferError("BufferWriter: append past the capacity");
}

BufferWriter& BufferWriter::AppendRaw(const std::uint8_t* data, int size) {
    // Comparing with the room left avoids adding size to length_, a sum that could overflow for a
    // huge size.
    if (size < 0 || size > Capacity() - length_) throw BufferError("BufferWriter: append past the capacity");
    if (size > 0) std::memcpy(bytes_.data() + length_, data, static_cast<std::size_t>(size));
    length_ += size;
    return *this;
}

BufferWriter& BufferWriter::AppendFloat(float value) {
    return AppendLittle(std::bit_cast<std::uint32_t>(value));
}

BufferWriter& BufferWriter::AppendBytes(std::span<const std::uint8_t> value, int length) {
    if (length < 0 || static_cast<std::size_t>(length) > value.size())
        throw BufferError("BufferWriter::AppendBytes: length beyond the source array");
    return AppendRaw(value.data(), length);
}

BufferWriter& BufferWriter::AppendString(std::string_view value) {
    int kept = static_cast<int>(value.size() < 255 ? value.size() : 255);
    // With 254 ASCII bytes and then a two-byte character, kept starts at 255, finds the second
    // byte of that character there and steps back to 254.
    if (kept < static_cast<int>(value.size())) {
        // Step back over continuation bytes (10xxxxxx) to the lead byte of the character that would
        // be split, and cut before it; the cut may only fall on a character boundary.
        while (kept > 0 && (static_cast<std::uint8_t>(value[static_cast<std::size_t>(kept)]) & 0xC0) == 0x80)
            --kept;
    }
    if (kept + 1 > Capacity() - length_)
        throw BufferError("BufferWriter::AppendString: append past the capacity");
    bytes_[static_cast<std::size_t>(length_)] = static_cast<std::uint8_t>(kept);
    if (kept > 0) std::memcpy(bytes_.data() + length_ + 1, value.data(), static_cast<std::size_t>(kept));
    length_ += kept + 1;
    return *this;
}

// Products from -32768 to 32767 keep their rounded value on the wire; beyond that the low bits
// wrap, so 400 at precision 100 is 40000 and is sent as -25536.
std::int16_t BufferWriter::Quantize(float component, float precision) {
    const float product = component * precision;
    // nearbyint rounds in the current mode, which is ties-to-even unless someone changed it.
    const float rounded = std::nearbyintf(product);
    std::int32_t whole;
    // NaN or a float outside the int32 range has no defined conversion, so these cases are settled
    // before the cast. The upper limit becomes 2147483648 as a float, hence the >= test.
    if (std::isnan(rounded)) {
        whole = 0;
    } else if (rounded >= 2147483647.0f) {
        whole = std::numeric_limits<std::int32_t>::max();
    } else if (rounded <= -2147483648.0f) {
        whole = std::numeric_limits<std::int32_t>::min();
    } else {
        whole = static_cast<std::int32_t>(rounded);
    }
    // Only the low 16 bits go on the wire.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(whole) & 0xFFFFu));
}

BufferWriter& BufferWriter::AppendVector3(const glm::vec3& value, float precision) {
    // Tests all six bytes first; otherwise a vector could be half written when a later component
    // does not fit.
    if (6 > Capacity() - length_) throw BufferError("BufferWriter::AppendVector3: append past the capacity");
    AppendShort(Quantize(value.x, precision));
    AppendShort(Quantize(value.y, precision));
    return AppendShort(Quantize(value.z, precision));
}

BufferWriter& BufferWriter::AppendQuaternion(const glm::quat& value, float precision) {
    if (8 > Capacity() - length_)
        throw BufferError("BufferWriter::AppendQuaternion: append past the capacity");
    AppendShort(Quantize(value.x, precision));
    AppendShort(Quantize(value.y, precision));
    AppendShort(Quantize(value.z, precision));
    return AppendShort(Quantize(value.w, precision));
}

}  // namespace Dorvek::Network
