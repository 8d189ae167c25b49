/*
 * Checks CryptoInt, which keeps an int as a key k, a masked value v = k + (value ^ k) and a plain
 * copy c, and reads as zero when v and c disagree. It also checks the result holders, whose single
 * instance per type is reused by each Set.
 */
#include "framework/storage/CryptoInt.h"

#include <gtest/gtest.h>

#include <climits>

#include "framework/storage/Result.h"

namespace Dorvek {
namespace {

TEST(CryptoIntTest, ReadsItsValueAndZeroWhenThePartsDisagree) {
    for (int value : {-5, 0, 1, 2000, INT_MAX, INT_MIN}) {
        CryptoInt x = value;
        // With k at zero, v would be 0 + (value ^ 0), the plain number itself.
        EXPECT_NE(x.k, 0);
        EXPECT_EQ(x.c, value);
        EXPECT_EQ(x.Result().value, value);
        EXPECT_EQ(x.ToString(), std::to_string(value));
    }
    CryptoInt edited = -5;
    // v still unmasks to -5 while c says 50, so the read gives 0 and neither of the two numbers.
    edited.c = 50;
    EXPECT_EQ(edited.Result().value, 0);
    CryptoInt masked = 7;
    masked.v += 1;
    EXPECT_EQ(masked.Value(), 0);
    EXPECT_EQ(CryptoInt().Value(), 0);
}

TEST(CryptoIntTest, MaskingWrapsAroundIn32Bits) {
    struct Case {
        std::int32_t value, key, masked;
    };
    const Case cases[] = {
        {5, 3, 3 + (5 ^ 3)},
        {1, INT_MAX, -3},                  // 0x7FFFFFFF + 0x7FFFFFFE wraps
        {-1, INT_MIN, INT_MIN + INT_MAX},  // 0x80000000 + 0x7FFFFFFF
        {0, -1, -2},                       // 0xFFFFFFFF + 0xFFFFFFFF wraps
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CryptoInt::Encrypt(c.value, c.key), c.masked) << c.value << " " << c.key;
        EXPECT_EQ(CryptoInt::Decrypt(c.masked, c.key), c.value) << c.value << " " << c.key;
    }
}

TEST(CryptoIntTest, JsonHasKeysKVCInOrderAndReadsBack) {
    const CryptoInt x = CryptoInt::FromParts(3, 3 + (5 ^ 3), 5);
    engine::Json j = x;
    EXPECT_EQ(j.dump(), "{\"k\":3,\"v\":9,\"c\":5}");
    EXPECT_EQ(j.get<CryptoInt>(), x);
    // v unmasks to 5 but c is 6, so the parts disagree. Parsing itself still succeeds, as it does
    // with absent keys.
    EXPECT_EQ(engine::Json::parse("{\"k\":3,\"v\":9,\"c\":6}").get<CryptoInt>().Value(), 0);
    EXPECT_EQ(engine::Json::parse("{}").get<CryptoInt>().Value(), 0);
}

TEST(ResultTest, EachTypeSharesOneInstanceThatTheNextSetOverwrites) {
    ResultInt& first = ResultInt::Set(4);
    EXPECT_EQ(first.value, 4);
    ResultInt& second = ResultInt::Set(9);
    EXPECT_EQ(&first, &second);
    // A reference kept from an earlier Set shows the later value, so callers must copy the value
    // before the next Set.
    EXPECT_EQ(first.value, 9);
    EXPECT_TRUE(ResultBool::Set(true).value);
    EXPECT_EQ(&ResultBool::Set(false), &ResultBool::Instance());
    EXPECT_FALSE(ResultBool::Instance().value);
}

}  // namespace
}  // namespace Dorvek
