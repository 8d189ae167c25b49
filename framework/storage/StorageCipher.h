#pragma once
// The local storage cipher: a byte-wise additive key stream (byte i + key[i mod key length], mod 256).
// It keeps stored files and their names unreadable at a glance on the device; it is not meant to
// withstand analysis. The key restarts at position 0 on every call, so the same bytes always give the
// same result (file names rely on it). An empty key leaves the bytes unchanged.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Dorvek::StorageCipher {

// A new buffer of the same length as `data`.
std::string Encrypt(std::string_view data, std::span<const std::uint8_t> key);
std::string Decrypt(std::string_view data, std::span<const std::uint8_t> key);
// In-place forms for callers that own a buffer already.
void EncryptInPlace(std::span<std::uint8_t> data, std::span<const std::uint8_t> key);
void DecryptInPlace(std::span<std::uint8_t> data, std::span<const std::uint8_t> key);

}  // namespace Dorvek::StorageCipher
