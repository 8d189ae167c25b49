#pragma once
// BufferReader: takes typed values out of a byte array from a moving position, in the encodings of
// BufferWriter. The array is either its own (allocated once by the size constructor, used as a
// receive buffer) or a caller's array attached in place by Reset(bytes) — no copy, so later changes
// to that array are seen. Reading allocates nothing except the text of ReadString().
// A read past the end of the array throws BufferError and leaves Posision() where it was. Reading
// within the array but beyond the bytes actually received returns what the array still holds.
// Not thread-safe.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "framework/network/BufferError.h"

namespace Dorvek::Network {

class BufferReader {
  public:
    BufferReader() = default;
    explicit BufferReader(int size);
    BufferReader(const BufferReader&) = delete;
    BufferReader& operator=(const BufferReader&) = delete;

    // Index of the next byte to read.
    std::int32_t Posision() const { return position_; }
    std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }
    // The reader's own array (empty for a reader made without a size); receivers write into it.
    std::span<std::uint8_t> OwnBytes() { return owned_; }

    // Attaches `bytes` (the caller keeps it alive) and rewinds.
    BufferReader& Reset(std::span<const std::uint8_t> bytes) {
        data_ = bytes.data();
        size_ = bytes.size();
        position_ = 0;
        return *this;
    }
    BufferReader& Reset() {
        position_ = 0;
        return *this;
    }
    // For code that copies a payload straight out of Bytes(): moves past the bytes it took.
    BufferReader& Advance(int count);

    std::uint8_t ReadByte() { return ReadLittle<std::uint8_t>(); }
    std::int8_t ReadSbyte() { return static_cast<std::int8_t>(ReadLittle<std::uint8_t>()); }
    std::int16_t ReadShort() { return static_cast<std::int16_t>(ReadLittle<std::uint16_t>()); }
    std::uint16_t ReadUshort() { return ReadLittle<std::uint16_t>(); }
    float ReadFloat();
    std::uint32_t ReadUint() { return ReadLittle<std::uint32_t>(); }
    std::int64_t ReadLong() { return static_cast<std::int64_t>(ReadLittle<std::uint64_t>()); }

    // Copies the next `length` bytes into the start of `value`.
    BufferReader& ReadBytes(std::span<std::uint8_t> value, int length);
    // Copies the next `length` bytes into the in-memory form of `dest` (length counts bytes).
    template <typename T>
    BufferReader& Read(std::span<T> dest, int length) {
        if (length < 0 || static_cast<std::size_t>(length) > dest.size_bytes())
            throw BufferError("BufferReader::Read: length beyond the destination array");
        return ReadRaw(reinterpret_cast<std::uint8_t*>(dest.data()), length);
    }
    template <typename T, std::size_t N>
    BufferReader& Read(T (&dest)[N], int length) {
        return Read(std::span<T>(dest, N), length);
    }
    template <typename T>
    BufferReader& Read(std::vector<T>& dest, int length) {
        return Read(std::span<T>(dest), length);
    }

    // A length byte n, then n bytes of UTF-8; malformed sequences become U+FFFD.
    std::string ReadString();

    glm::vec3 ReadVector3(float precision);
    glm::quat ReadQuaternion(float precision);

  private:
    template <typename U>
    U ReadLittle() {
        Require(sizeof(U));
        U value = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i)
            value |= static_cast<U>(static_cast<U>(data_[position_ + i]) << (8 * i));
        position_ += static_cast<std::int32_t>(sizeof(U));
        return value;
    }
    void Require(std::size_t count) const {
        if (position_ < 0 || static_cast<std::size_t>(position_) > size_ ||
            count > size_ - static_cast<std::size_t>(position_))
            ThrowPastEnd();
    }
    [[noreturn]] static void ThrowPastEnd();
    BufferReader& ReadRaw(std::uint8_t* out, int length);

    std::vector<std::uint8_t> owned_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::int32_t position_ = 0;
};

}  // namespace Dorvek::Network
