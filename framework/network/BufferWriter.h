#pragma once
// BufferWriter: appends typed values, little-endian and unpadded, to a byte array of fixed capacity.
// The array is allocated once by the constructor and never grows; appending allocates nothing.
// An append that does not fit throws BufferError and leaves Length() and the array untouched.
// Not thread-safe: owned and used by one object on the main thread.

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "framework/network/BufferError.h"

namespace Dorvek::Network {

class BufferWriter {
  public:
    explicit BufferWriter(int capacity);

    // Bytes appended since the last Reset(); the next value goes to this index.
    std::int32_t Length() const { return length_; }
    int Capacity() const { return static_cast<int>(bytes_.size()); }
    // The whole array (Capacity() bytes, not Length()); senders pass it with Length().
    std::span<std::uint8_t> Bytes() { return bytes_; }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

    // Length becomes 0; the old bytes stay in the array until overwritten.
    BufferWriter& Reset() {
        length_ = 0;
        return *this;
    }

    BufferWriter& AppendByte(std::uint8_t value) { return AppendRaw(&value, 1); }
    BufferWriter& AppendSbyte(std::int8_t value) { return AppendLittle(static_cast<std::uint8_t>(value)); }
    BufferWriter& AppendShort(std::int16_t value) { return AppendLittle(static_cast<std::uint16_t>(value)); }
    BufferWriter& AppendUshort(std::uint16_t value) { return AppendLittle(value); }
    BufferWriter& AppendFloat(float value);
    BufferWriter& AppendUint(std::uint32_t value) { return AppendLittle(value); }
    BufferWriter& AppendLong(std::int64_t value) { return AppendLittle(static_cast<std::uint64_t>(value)); }

    // The first `length` bytes of `value`, no length prefix. A `length` beyond the source is an error.
    BufferWriter& AppendBytes(std::span<const std::uint8_t> value, int length);

    // The first `length` bytes (not elements) of the in-memory form of `src`.
    template <typename T>
    BufferWriter& Append(std::span<const T> src, int length) {
        if (length < 0 || static_cast<std::size_t>(length) > src.size_bytes())
            throw BufferError("BufferWriter::Append: length beyond the source array");
        return AppendRaw(reinterpret_cast<const std::uint8_t*>(src.data()), length);
    }
    template <typename T, std::size_t N>
    BufferWriter& Append(const T (&src)[N], int length) {
        return Append(std::span<const T>(src, N), length);
    }
    template <typename T>
    BufferWriter& Append(const std::vector<T>& src, int length) {
        return Append(std::span<const T>(src), length);
    }

    // One length byte, then the UTF-8 bytes of the text. A text longer than 255 bytes keeps its first
    // 255 bytes, less the start of a character the cut would split, so the peer reads valid UTF-8.
    BufferWriter& AppendString(std::string_view value);

    // Each component times `precision`, rounded half to even, as a signed 16-bit integer.
    BufferWriter& AppendVector3(const glm::vec3& value, float precision);
    BufferWriter& AppendQuaternion(const glm::quat& value, float precision);

    // The wire form of one vector or quaternion component (exposed for the tests and the readers).
    static std::int16_t Quantize(float component, float precision);

  private:
    template <typename U>
    BufferWriter& AppendLittle(U value) {
        if (static_cast<int>(sizeof(U)) > Capacity() - length_) ThrowFull();
        std::uint8_t* out = bytes_.data() + length_;
        for (std::size_t i = 0; i < sizeof(U); ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
        length_ += static_cast<std::int32_t>(sizeof(U));
        return *this;
    }
    [[noreturn]] static void ThrowFull();
    BufferWriter& AppendRaw(const std::uint8_t* data, int size);

    std::vector<std::uint8_t> bytes_;
    std::int32_t length_ = 0;
};

}  // namespace Dorvek::Network
