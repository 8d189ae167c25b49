/*
 * Adds or subtracts a repeating key, byte by byte. The copying and the in-place forms share one
 * routine, so both give the same bytes.
 */
#include "framework/storage/StorageCipher.h"

namespace Dorvek::StorageCipher {

namespace {

template <bool Forward>
void Apply(std::uint8_t* data, std::size_t size, std::span<const std::uint8_t> key) {
    // Without this return, key[0] would be read from an empty span.
    if (key.empty()) return;
    const std::size_t keyLength = key.size();
    std::size_t k = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // The cast back to one byte does the wrapping: 250 + 10 becomes 4, and 4 - 10 becomes 250
        // again.
        data[i] = Forward ? static_cast<std::uint8_t>(data[i] + key[k])
                          : static_cast<std::uint8_t>(data[i] - key[k]);
        if (++k == keyLength) k = 0;
    }
}

}  // namespace

std::string Encrypt(std::string_view data, std::span<const std::uint8_t> key) {
    std::string out(data);
    Apply<true>(reinterpret_cast<std::uint8_t*>(out.data()), out.size(), key);
    return out;
}

std::string Decrypt(std::string_view data, std::span<const std::uint8_t> key) {
    std::string out(data);
    Apply<false>(reinterpret_cast<std::uint8_t*>(out.data()), out.size(), key);
    return out;
}

void EncryptInPlace(std::span<std::uint8_t> data, std::span<const std::uint8_t> key) {
    Apply<true>(data.data(), data.size(), key);
}

void DecryptInPlace(std::span<std::uint8_t> data, std::span<const std::uint8_t> key) {
    Apply<false>(data.data(), data.size(), key);
}

}  // namespace Dorvek::StorageCipher
