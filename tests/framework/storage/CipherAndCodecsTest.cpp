/*
 * Checks the byte and text helpers of the storage code against fixed vectors: the additive key
 * cipher, Base64, salted MD5 and UTF-8 conversion. The tests share no state, so they can run in
 * any order. Round trips are paired with literal expected bytes, because an encoder and decoder
 * with the same mistake would still agree with each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/storage/Base64.h"
#include "framework/storage/Md5.h"
#include "framework/storage/StorageCipher.h"
#include "framework/storage/Utf8.h"

namespace Dorvek {
namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

TEST(StorageCipherTest, AddsKeyBytesModulo256AndRestartsTheKeyOnEveryCall) {
    const auto key = Bytes({1, 0xFF, 0x80});
    // The explicit length is needed because the data starts with a zero byte, which would
    // otherwise end the string at once.
    const std::string data("\x00\x01\xFE\x7F\x10", 5);
    const std::string encrypted = StorageCipher::Encrypt(data, key);
    // byte i + key[i mod 3]: 00+01, 01+FF (wraps), FE+80 (wraps), 7F+01 (key restarts), 10+FF (wraps)
    EXPECT_EQ(encrypted, std::string("\x01\x00\x7E\x80\x0F", 5));
    EXPECT_EQ(StorageCipher::Encrypt(data, key), encrypted);
    EXPECT_EQ(StorageCipher::Decrypt(encrypted, key), data);

    std::vector<std::uint8_t> inPlace(data.begin(), data.end());
    StorageCipher::EncryptInPlace(inPlace, key);
    EXPECT_EQ(std::string(inPlace.begin(), inPlace.end()), encrypted);
    StorageCipher::DecryptInPlace(inPlace, key);
    EXPECT_EQ(std::string(inPlace.begin(), inPlace.end()), data);

    // An empty key leaves the data as it is, so the key index must not be taken modulo zero.
    EXPECT_EQ(StorageCipher::Encrypt(data, {}), data);
    EXPECT_EQ(StorageCipher::Encrypt("", key), "");
}

TEST(Base64Test, EncodesAndDecodesTheStandardAlphabetWithPadding) {
    struct Case {
        std::string plain, encoded;
    };
    // The last case splits FB FF BF into the 6-bit groups 62, 63, 62, 63, which covers both
    // symbols outside letters and digits.
    const Case cases[] = {{"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
                          {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\xFB\xFF\xBF", 3), "+/+/"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Base64::Encode(c.plain), c.encoded) << c.encoded;
        auto decoded = Base64::Decode(c.encoded);
        ASSERT_TRUE(decoded.has_value()) << c.encoded;
        EXPECT_EQ(*decoded, c.plain) << c.encoded;
    }
    EXPECT_EQ(Base64::Decode("Zm9v\r\nYmFy"), std::optional<std::string>("foobar"));
}

TEST(Base64Test, RefusesMalformedText) {
    // Covers short, absent, surplus and misplaced padding, a foreign character, data after
    // padding, an incomplete last group and non-ASCII text.
    for (const char* bad : {"Zg=", "Zg", "Zm9v!", "Z===", "Zg==Zg==", "=Zg=", "Zm9vYmF", "سلام"}) {
        EXPECT_FALSE(Base64::Decode(bad).has_value()) << bad;
    }
}

TEST(Md5Test, GivesUpperCaseHexOfTextFollowedBySalt) {
    EXPECT_EQ(Md5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(Md5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(ComputeMD5("ab", "c"), "900150983CD24FB0D6963F7D28E17F72");
    // Text and salt are joined without a separator, so moving the boundary between them does not
    // change the digest.
    EXPECT_EQ(ComputeMD5("", "abc"), ComputeMD5("abc", ""));
    // Outside ASCII every character (not every byte) becomes one "?".
    EXPECT_EQ(ToAscii("aسb\xFF"), "a?b?");
    EXPECT_EQ(ComputeMD5("سلام", ""), Md5Hex("????"));
}

TEST(Utf8Test, DecodesEveryMalformedSequenceAsOneReplacementCharacter) {
    EXPECT_EQ(Utf8::Decode("a\xD8\xB3"), (std::u32string{U'a', 0x0633}));
    EXPECT_EQ(Utf8::Decode("\xF0\x9F\x98\x80"), std::u32string{0x1F600});
    // In order: a lone continuation byte, an overlong "/", the surrogate D800, a value above
    // 10FFFF and a three-byte sequence cut short.
    const char* malformed[] = {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"};
    for (const char* m : malformed) {
        EXPECT_FALSE(Utf8::IsValid(m)) << m;
        for (char32_t cp : Utf8::Decode(m)) EXPECT_EQ(cp, Utf8::kReplacement);
        EXPECT_TRUE(Utf8::IsValid(Utf8::Sanitize(m)));
    }
    // These bytes are the replacement character itself, which is valid input and must not be taken
    // for a decoding error.
    EXPECT_TRUE(Utf8::IsValid("\xEF\xBF\xBD"));
    EXPECT_EQ(Utf8::Encode(Utf8::Decode("سلام abc")), "سلام abc");
    // One unit each for "a" and the Arabic letter, and a surrogate pair for U+1F600: 1 + 1 + 2 =
    // 4.
    EXPECT_EQ(Utf8::Utf16Length("a\xD8\xB3\xF0\x9F\x98\x80"), 4u);
}

}  // namespace
}  // namespace Dorvek
