/*
 * Decodes values whose lowest byte comes first, checking bounds before the position moves. Reads
 * made of several parts ask for their full size up front, so a failed one leaves the position at
 * its start. Vectors and quaternions are shorts divided by a precision, which must equal the one
 * given to the writer.
 */
#include "framework/network/BufferReader.h"

#include <bit>
#include <cstring>

namespace Dorvek::Network {

namespace {

// Length of the well-formed UTF-8 sequence at `s` (at most `n` bytes available), or 0 if malformed.
int Utf8SequenceLength(const std::uint8_t* s, std::size_t n) {
    const std::uint8_t c = s[0];
    if (c < 0x80) return 1;
    int len;
    std::uint32_t min;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(len) > n) return 0;
    // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for a length of 2, 3 or 4.
    std::uint32_t cp = c & (0x7Fu >> len);
    for (int i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i] & 0x3Fu);
    }
    // Rejects values written longer than needed, such as C0 80 for zero, and the surrogate range,
    // such as ED A0 80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

// data_ points into owned_, so that vector must not be resized later. A size of zero or less gives
// an empty array.
BufferReader::BufferReader(int size) : owned_(static_cast<std::size_t>(size > 0 ? size : 0)) {
    data_ = owned_.data();
    size_ = owned_.size();
}

void BufferReader::ThrowPastEnd() {
    throw BufferError("BufferReader: read past the end of the array");
}

BufferReader& BufferReader::Advance(int count) {
    if (count < 0) throw BufferError("BufferReader::Advance: negative count");
    Require(static_cast<std::size_t>(count));
    position_ += count;
    return *this;
}

BufferReader& BufferReader::ReadRaw(std::uint8_t* out, int length) {
    Require(static_cast<std::size_t>(length));
    if (length > 0) std::memcpy(out, data_ + position_, static_cast<std::size_t>(length));
    position_ += length;
    return *this;
}

float BufferReader::ReadFloat() {
    return std::bit_cast<float>(ReadLittle<std::uint32_t>());
}

BufferReader& BufferReader::ReadBytes(std::span<std::uint8_t> value, int length) {
    if (length < 0 || static_cast<std::size_t>(length) > value.size())
        throw BufferError("BufferReader::ReadBytes: length beyond the destination array");
    return ReadRaw(value.data(), length);
}

std::string BufferReader::ReadString() {
    Require(1);
    const std::size_t n = data_[position_];
    Require(1 + n);
    const std::uint8_t* s = data_ + position_ + 1;
    std::string text;
    text.reserve(n);
    std::size_t i = 0;
    // Copy well-formed runs as they are; each malformed byte becomes one replacement character.
    while (i < n) {
        const int len = Utf8SequenceLength(s + i, n - i);
        if (len == 0) {
            text += "\xEF\xBF\xBD";
            ++i;
        } else {
            text.append(reinterpret_cast<const char*>(s + i), static_cast<std::size_t>(len));
            i += static_cast<std::size_t>(len);
        }
    }
    // Moves by the wire length, not by the text's, since a malformed byte grows to three: 03 41 FF
    // 42 gives A, U+FFFD and B, five bytes of text, and moves the position by four.
    position_ += static_cast<std::int32_t>(1 + n);
    return text;
}

glm::vec3 BufferReader::ReadVector3(float precision) {
    Require(6);
    const float x = static_cast<float>(ReadShort()) / precision;
    const float y = static_cast<float>(ReadShort()) / precision;
    const float z = static_cast<float>(ReadShort()) / precision;
    return {x, y, z};
}

glm::quat BufferReader::ReadQuaternion(float precision) {
    Require(8);
    const float x = static_cast<float>(ReadShort()) / precision;
    const float y = static_cast<float>(ReadShort()) / precision;
    const float z = static_cast<float>(ReadShort()) / precision;
    const float w = static_cast<float>(ReadShort()) / precision;
    // The wire order is x, y, z, w, while the glm constructor takes w first.
    return glm::quat(w, x, y, z);
}

}  // namespace Dorvek::Network
