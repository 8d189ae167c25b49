#pragma once
// CryptoInt: an integer kept as a random mask, the masked value and a plain check copy. A value whose
// parts disagree (memory or a stored profile edited by hand) reads as 0. Never changed in place: every
// update makes a new one from the new int, which draws a new mask.
//
// JSON form: {"k": mask, "v": masked value, "c": plain value}, all 32-bit signed ints.

#include <cstdint>
#include <string>

#include "engine/core/Json.h"
#include "framework/storage/Result.h"

namespace Dorvek {

struct CryptoInt {
    std::int32_t k = 0;  // the mask, non-zero once made from a value
    std::int32_t v = 0;  // k + (value XOR k), 32-bit wrap-around
    std::int32_t c = 0;  // the plain value, the check copy

    CryptoInt() = default;
    // Made from an int (implicitly, so `CryptoInt gold = 20;` reads naturally).
    CryptoInt(int value);  // NOLINT(google-explicit-constructor)

    // The shared ResultInt holding the value, or 0 when the parts disagree.
    ResultInt& Result() const;
    // The same value without touching the shared result.
    int Value() const;
    std::string ToString() const;

    static std::int32_t Encrypt(std::int32_t value, std::int32_t key);
    static std::int32_t Decrypt(std::int32_t value, std::int32_t key);

    // A made-up record for tests: exactly these parts.
    static CryptoInt FromParts(std::int32_t k, std::int32_t v, std::int32_t c);

    friend bool operator==(const CryptoInt&, const CryptoInt&) = default;
};

DORVEK_RECORD(CryptoInt, k, v, c)

}  // namespace Dorvek
