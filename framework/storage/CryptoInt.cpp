#include "framework/storage/CryptoInt.h"

#include <chrono>
#include <limits>
#include <random>

namespace Dorvek {

namespace {

std::uint32_t U(std::int32_t x) {
    return static_cast<std::uint32_t>(x);
}
std::int32_t S(std::uint32_t x) {
    return static_cast<std::int32_t>(x);
}

std::int32_t DrawMask() {
    // A fresh generator seeded from the clock's low 32 bits, as the stored values were always made:
    // the mask only needs to differ between changes, not to be unpredictable.
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::mt19937 generator(static_cast<std::uint32_t>(ticks));
    std::uniform_int_distribution<std::int32_t> range(std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max() - 1);
    std::int32_t k = 0;
    while (k == 0) k = range(generator);
    return k;
}

}  // namespace

std::int32_t CryptoInt::Encrypt(std::int32_t value, std::int32_t key) {
    return S(U(key) + (U(value) ^ U(key)));
}

std::int32_t CryptoInt::Decrypt(std::int32_t value, std::int32_t key) {
    return S(U(key) ^ (U(value) - U(key)));
}

CryptoInt::CryptoInt(int value) : k(DrawMask()), v(Encrypt(value, k)), c(value) {}

CryptoInt CryptoInt::FromParts(std::int32_t k, std::int32_t v, std::int32_t c) {
    CryptoInt x;
    x.k = k;
    x.v = v;
    x.c = c;
    return x;
}

int CryptoInt::Value() const {
    const std::int32_t d = Decrypt(v, k);
    return d == c ? d : 0;
}

ResultInt& CryptoInt::Result() const {
    return ResultInt::Set(Value());
}

std::string CryptoInt::ToString() const {
    return std::to_string(Result().value);
}

}  // namespace Dorvek
