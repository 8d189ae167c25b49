#pragma once
// Digests, keyed hashes, random texts and sealing of small secrets, on OpenSSL's libcrypto.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dorvek::web {

class Crypto {
  public:
    // Lower-case hex of the MD5 digest of `bytes`.
    static std::string Md5Hex(std::string_view bytes);
    static std::string Sha256Hex(std::string_view bytes);
    static std::string HmacSha256Hex(std::string_view key, std::string_view message);
    // Random text of `length` characters drawn from `alphabet`, from the system's secure generator.
    static std::string RandomText(std::size_t length, std::string_view alphabet);
    // "pbkdf2$<iterations>$<salt hex>$<digest hex>" for storage; Verify reads the iterations back.
    static std::string HashPassword(std::string_view password, int iterations);
    static bool VerifyPassword(std::string_view password, std::string_view stored);
    // AES-256-GCM under a key derived from `secret`; the result is hex of nonce, cipher text and tag.
    // Unseal gives nothing when the text was changed or another secret sealed it.
    static std::string Seal(std::string_view secret, std::string_view plain);
    static std::optional<std::string> Unseal(std::string_view secret, std::string_view sealed);
    // Compares without an early exit, so the time taken says nothing about where texts differ.
    static bool ConstantTimeEquals(std::string_view a, std::string_view b);
};

}  // namespace dorvek::web
