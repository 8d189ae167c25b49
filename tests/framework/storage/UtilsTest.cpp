/*
 * Packs text with Utils::CompressString and reads it back with Utils::DecompressString, checking
 * the exact bytes, the round trip and every refusal tried here. The packed form is Base64 over a
 * nine-byte header, five LZMA property bytes and a four-byte little-endian text length, followed
 * by a raw LZMA1 stream. The second argument of both functions is the text they hand back on
 * failure, so the tests pass a word that differs from the expected result. Damaged input is made
 * by decoding a good form, changing bytes and encoding it again.
 */
#include "framework/storage/Utils.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <string>

#include "framework/storage/Base64.h"
#include "tests/framework/storage/LogCapture.h"

namespace Dorvek {
namespace {

// A packed form with an end marker, as other LZMA encoders may write it.
std::string PackWithEndMarker(const std::string& text) {
    lzma_options_lzma options{};
    lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT);
    // The dictionary size has to agree with the header written below: 0x400000 is the bytes 00 00
    // 40 00 in little-endian order. The leading 0x5D stands for the preset's lc=3, lp=0, pb=2, as
    // (2 * 5 + 0) * 9 + 3 = 93.
    options.dict_size = 0x400000;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_raw_encoder(&stream, filters), LZMA_OK);
    // The stream is encoded in a single lzma_code call, so the buffer must hold the whole result,
    // or LZMA_STREAM_END would not be returned. The extra 128 bytes cover short texts, where the
    // stream can be longer than its input.
    std::string out(text.size() * 2 + 128, '\0');
    stream.next_in = reinterpret_cast<const std::uint8_t*>(text.data());
    stream.avail_in = text.size();
    stream.next_out = reinterpret_cast<std::uint8_t*>(out.data());
    stream.avail_out = out.size();
    EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
    out.resize(out.size() - stream.avail_out);
    lzma_end(&stream);
    const auto n = static_cast<std::uint32_t>(text.size());
    // The explicit length 5 keeps the zero bytes, at which a plain C string would end.
    std::string header("\x5D\x00\x00\x40\x00", 5);
    for (int i = 0; i < 4; ++i) header.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    return header + out;
}

std::string LongPersianProfile() {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "{\"نام\":\"بازیکن " + std::to_string(i) + "\",\"gold\":" + std::to_string(i * 7) + "},";
    return text;
}

TEST(UtilsTest, CompressedFormHasThePropertiesHeaderAndFourByteLength) {
    const std::string text = "hello hello hello";
    auto packed = Base64::Decode(Utils::CompressString(text, "failed"));
    ASSERT_TRUE(packed.has_value());
    ASSERT_GE(packed->size(), 9u);
    // The last four bytes are the text length: 17 characters give 11 00 00 00.
    EXPECT_EQ(packed->substr(0, 9), std::string("\x5D\x00\x00\x40\x00\x11\x00\x00\x00", 9));
    // No end marker: a stream with one is several bytes longer for the same text.
    EXPECT_LT(packed->size(), PackWithEndMarker(text).size());
}

TEST(UtilsTest, RoundTripsAnyText) {
    const std::string cases[] = {"",
                                 "a",
                                 "سلام دنیا! ۱۲۳",
                                 "mixed متن and 😀 emoji",
                                 std::string(100000, 'x'),
                                 LongPersianProfile(),
                                 std::string("nul\0inside", 10)};
    // No case equals "failed", so getting that word back can only mean a failure. The string with
    // a NUL inside shows that lengths, not terminators, decide where the text ends.
    for (const auto& text : cases) {
        const std::string packed = Utils::CompressString(text, "failed");
        ASSERT_NE(packed, "failed");
        EXPECT_EQ(Utils::DecompressString(packed, "failed"), text) << text.substr(0, 40);
    }
}

TEST(UtilsTest, DecodesStreamsThatEndWithAMarker) {
    for (const std::string& text : {std::string("x"), std::string("سلام سلام سلام"), LongPersianProfile()}) {
        EXPECT_EQ(Utils::DecompressString(Base64::Encode(PackWithEndMarker(text)), "failed"), text);
    }
}

TEST(UtilsTest, ShortTextIsReturnedAsFailedReturnWithoutLogging) {
    dorvek::test::LogCapture log;
    EXPECT_EQ(Utils::DecompressString("123456789", "fallback"), "fallback");
    EXPECT_EQ(Utils::DecompressString("", "fallback"), "fallback");
    // Nine Persian letters are nine characters, though eighteen bytes.
    EXPECT_EQ(Utils::DecompressString("سلامسلامس", "سلامسلامس"), "سلامسلامس");
    // In the Persian case the input and the fallback are the same text, so the return value alone
    // proves nothing. The empty log does: a limit counted in bytes would see 18 and try to decode
    // the text.
    EXPECT_EQ(log.CountAtLeast(engine::LogLevel::Warning), 0u);
}

TEST(UtilsTest, MalformedInputLogsAWarningAndReturnsFailedReturn) {
    // Decoded to raw bytes, so that an index below addresses a header or stream byte directly: 0
    // is the property byte, 5 to 8 the length, 9 onwards the stream.
    const std::string good = Base64::Decode(Utils::CompressString(LongPersianProfile(), "")).value();
    std::string negativeLength = good;
    // Index 8 is the top byte of the length. 0x80 sets the sign bit of a 32-bit value, while 0x7F
    // below stays positive but declares about 2 GB.
    negativeLength[8] = static_cast<char>(0x80);
    std::string hugeLength = good;
    hugeLength[8] = 0x7F;
    std::string corrupt = good;
    for (std::size_t i = 12; i < corrupt.size(); i += 3) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    std::string longerThanStream = good;
    // Adds 256 to the declared length, from 8130 to 8386 bytes, so the stream ends before the
    // promised text is complete.
    longerThanStream[6] = static_cast<char>(longerThanStream[6] + 1);
    std::string badProperties = good;
    // A valid LZMA property byte is below 9 * 5 * 5 = 225, so 255 cannot be split into lc, lp and
    // pb.
    badProperties[0] = static_cast<char>(0xFF);
    const std::string cases[] = {
        "not base64 at all, plainly",
        Base64::Encode(good.substr(0, good.size() / 2)),  // truncated stream
        Base64::Encode(good.substr(0, 9)),                // header only
        Base64::Encode(negativeLength),
        Base64::Encode(hugeLength),
        Base64::Encode(corrupt),
        Base64::Encode(longerThanStream),
        Base64::Encode(badProperties),
        Base64::Encode("short text"),  // shorter than a header
    };
    for (const auto& input : cases) {
        // A new capture for each input ties the warning to this call and not to an earlier one.
        dorvek::test::LogCapture log;
        EXPECT_EQ(Utils::DecompressString(input, "fallback"), "fallback") << input;
        EXPECT_TRUE(log.Contains("DecompressString", engine::LogLevel::Warning)) << input;
    }
}

TEST(UtilsTest, InvalidUtf8InsideIsReplacedNotPassedOn) {
    const std::string packed = Utils::CompressString("ok \xFF\xFE end", "failed");
    // Each of the two invalid bytes becomes its own U+FFFD, which is EF BF BD in UTF-8, and the
    // text around them is kept.
    EXPECT_EQ(Utils::DecompressString(packed, "failed"), "ok \xEF\xBF\xBD\xEF\xBF\xBD end");
}

}  // namespace
}  // namespace Dorvek
