/*
 * Packs bytes as a 9-byte header followed by a raw LZMA stream, and unpacks that form again. The
 * string functions wrap the byte functions: CompressString adds Base64 after packing, and
 * DecompressString removes it before unpacking and then repairs the UTF-8. The byte functions
 * report a failure through the optional and the error text; the string functions log that text and
 * return the caller's fallback. The raw stream does not carry its own settings, so header and
 * coder options must agree.
 */
#include "framework/storage/Utils.h"

#include <lzma.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "engine/core/Log.h"
#include "framework/storage/Base64.h"
#include "framework/storage/Utf8.h"

namespace Dorvek {

namespace {

constexpr std::size_t kHeaderBytes = 9;  // 5 bytes of properties, 4 bytes of length
constexpr std::uint32_t kDictionaryBytes = 0x400000;

// Frees the coder's memory on every way out, including the early error returns. LZMA_STREAM_INIT
// makes the cleanup valid even when the coder was never set up.
struct LzmaStream {
    lzma_stream stream = LZMA_STREAM_INIT;
    ~LzmaStream() { lzma_end(&stream); }
};

// Callers may pass null when they do not need the reason.
void SetError(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
}

std::string LzmaMessage(lzma_ret ret) {
    switch (ret) {
        case LZMA_MEM_ERROR:
            return "out of memory";
        case LZMA_MEMLIMIT_ERROR:
            return "memory limit reached";
        case LZMA_FORMAT_ERROR:
            return "not an LZMA stream";
        case LZMA_OPTIONS_ERROR:
            return "unsupported LZMA properties";
        case LZMA_DATA_ERROR:
            return "corrupt LZMA data";
        // Both coding loops hand over the whole input at once, so running out of progress while
        // unpacking means that the input ended too early.
        case LZMA_BUF_ERROR:
            return "truncated LZMA data";
        case LZMA_PROG_ERROR:
            return "LZMA programming error";
        default:
            return "LZMA error " + std::to_string(static_cast<int>(ret));
    }
}

}  // namespace

std::optional<std::string> Utils::CompressBytes(std::string_view bytes, std::string* error) {
    // The length field is read back as a signed 32-bit number, so a longer input would come out
    // negative or wrong.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        SetError(error, "input too long for a 4-byte length");
        return std::nullopt;
    }
    lzma_options_lzma options{};
    if (lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT)) {
        SetError(error, "LZMA preset unavailable");
        return std::nullopt;
    }
    // The header always announces the 4 MiB dictionary; the encoder itself needs no window larger than
    // the input (no match can reach further back), and a small window saves tens of megabytes of match
    // finder per save. A stream made with a smaller window is valid for any decoder of the larger one.
    std::uint32_t window = 1u << 16;
    while (window < bytes.size() && window < kDictionaryBytes) window <<= 1;
    // The window starts at 64 KiB and doubles until it covers the input or reaches 4 MiB: 100,000
    // bytes get 131,072.
    options.dict_size = window;
    // These three values must match the first header byte, which is (pb * 5 + lp) * 9 + lc = (2 *
    // 5 + 0) * 9 + 3 = 93 = 0x5D. Changing them here alone would make the stream undecodable.
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    options.mode = LZMA_MODE_NORMAL;
    options.nice_len = 32;
    options.mf = LZMA_MF_BT4;
    options.ext_flags = 0;  // no end marker: the length in the header ends the stream
    // The LZMA1EXT variant is the one that honours ext_flags. The LZMA_VLI_UNKNOWN entry ends the
    // filter list.
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

    LzmaStream lz;
    lzma_ret ret = lzma_raw_encoder(&lz.stream, filters);
    if (ret != LZMA_OK) {
        SetError(error, LzmaMessage(ret));
        return std::nullopt;
    }
    std::string out;
    out.reserve(kHeaderBytes + bytes.size() / 2 + 64);
    const std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    // Both numbers are stored lowest byte first; a length of 300 is written as 2C 01 00 00.
    const unsigned char header[kHeaderBytes] = {
        0x5D,
        static_cast<unsigned char>(kDictionaryBytes & 0xFF),
        static_cast<unsigned char>((kDictionaryBytes >> 8) & 0xFF),
        static_cast<unsigned char>((kDictionaryBytes >> 16) & 0xFF),
        static_cast<unsigned char>((kDictionaryBytes >> 24) & 0xFF),
        static_cast<unsigned char>(length & 0xFF),
        static_cast<unsigned char>((length >> 8) & 0xFF),
        static_cast<unsigned char>((length >> 16) & 0xFF),
        static_cast<unsigned char>((length >> 24) & 0xFF),
    };
    out.append(reinterpret_cast<const char*>(header), kHeaderBytes);

    lz.stream.next_in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    lz.stream.avail_in = bytes.size();
    std::uint8_t chunk[16384];
    // LZMA_FINISH announces that no more input follows. Each round appends only the filled part of
    // the chunk: with 16,000 of 16,384 bytes left free, 384 are added. LZMA_OK means there is more
    // to fetch, so the loop goes on with an emptied chunk.
    for (;;) {
        lz.stream.next_out = chunk;
        lz.stream.avail_out = sizeof(chunk);
        ret = lzma_code(&lz.stream, LZMA_FINISH);
        out.append(reinterpret_cast<const char*>(chunk), sizeof(chunk) - lz.stream.avail_out);
        if (ret == LZMA_STREAM_END) break;
        if (ret != LZMA_OK) {
            SetError(error, LzmaMessage(ret));
            return std::nullopt;
        }
    }
    return out;
}

std::optional<std::string> Utils::DecompressBytes(std::string_view packed, std::string* error) {
    if (packed.size() < kHeaderBytes) {
        SetError(error, "shorter than the 9-byte header");
        return std::nullopt;
    }
    // Going through unsigned char matters: a plain char of 0x80 or above may be negative, and its
    // sign bits would spill into the other bytes of the length.
    const auto at = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(packed[i]));
    };
    const std::int32_t declared =
        static_cast<std::int32_t>(at(5) | (at(6) << 8) | (at(7) << 16) | (at(8) << 24));
    // Must come before the conversion to size_t, which would turn -1 into an enormous length.
    if (declared < 0) {
        SetError(error, "negative length " + std::to_string(declared));
        return std::nullopt;
    }
    const std::size_t length = static_cast<std::size_t>(declared);
    // The header is only a claim, so it is checked before the output buffer is allocated from it.
    if (length > kMaxDecompressedBytes) {
        SetError(error, "declared length " + std::to_string(length) + " is above the limit of " +
                            std::to_string(kMaxDecompressedBytes) + " bytes");
        return std::nullopt;
    }

    lzma_filter filter{LZMA_FILTER_LZMA1EXT, nullptr};
    lzma_ret ret =
        lzma_properties_decode(&filter, nullptr, reinterpret_cast<const std::uint8_t*>(packed.data()), 5);
    if (ret != LZMA_OK) {
        SetError(error, LzmaMessage(ret));
        return std::nullopt;
    }
    // In the clamp below, an output of 10,000 bytes with a 4 MiB header dictionary gets 10,000,
    // and one of 100 bytes gets 4096. That floor also keeps the upper bound from falling below
    // LZMA_DICT_SIZE_MIN, which std::clamp requires.
    auto* options = static_cast<lzma_options_lzma*>(filter.options);
    // No match can reach further back than the output produced so far, so a dictionary larger than the
    // output is never used; capping it keeps a hostile header from asking for gigabytes.
    options->dict_size =
        std::clamp<std::uint32_t>(options->dict_size, LZMA_DICT_SIZE_MIN,
                                  static_cast<std::uint32_t>(std::max<std::size_t>(length, 4096)));
    // The declared size tells the decoder where the output ends; this flag lets it also accept an
    // end marker there.
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(*options, static_cast<std::uint64_t>(length));
    lzma_filter filters[2] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};

    LzmaStream lz;
    ret = lzma_raw_decoder(&lz.stream, filters);
    // liblzma allocated the options with malloc because no allocator was passed. Freeing them
    // before the result is checked covers both outcomes.
    std::free(options);
    if (ret != LZMA_OK) {
        SetError(error, LzmaMessage(ret));
        return std::nullopt;
    }
    // The buffer has exactly the declared size, so the decoder cannot write more than the header
    // announced.
    std::string out(length, '\0');
    lz.stream.next_in = reinterpret_cast<const std::uint8_t*>(packed.data()) + kHeaderBytes;
    lz.stream.avail_in = packed.size() - kHeaderBytes;
    lz.stream.next_out = reinterpret_cast<std::uint8_t*>(out.data());
    lz.stream.avail_out = out.size();
    // liblzma reports LZMA_BUF_ERROR once no progress is possible (truncated input), so this ends.
    do {
        ret = lzma_code(&lz.stream, LZMA_FINISH);
    } while (ret == LZMA_OK);
    if (ret != LZMA_STREAM_END) {
        SetError(error, LzmaMessage(ret));
        return std::nullopt;
    }
    // A short result is refused; otherwise the caller would get text padded with the zero bytes
    // the buffer was filled with.
    if (lz.stream.avail_out != 0) {
        SetError(error, "stream ended after " + std::to_string(length - lz.stream.avail_out) + " of " +
                            std::to_string(length) + " bytes");
        return std::nullopt;
    }
    return out;
}

std::string Utils::CompressString(std::string_view text, std::string_view failedReturn) {
    std::string error;
    auto packed = CompressBytes(text, &error);
    if (!packed) {
        engine::Log::Error("[Utils] CompressString failed: " + error + " | in Utils::CompressString");
        return std::string(failedReturn);
    }
    return Base64::Encode(*packed);
}

std::string Utils::DecompressString(std::string_view compressedText, std::string_view failedReturn) {
    // The 9-byte header alone takes 12 Base64 characters, so nothing this short can be a packed
    // text. Lengths 10 and 11 go on and fail with a warning.
    if (Utf8::Utf16Length(compressedText) < 10) return std::string(failedReturn);
    auto packed = Base64::Decode(compressedText);
    if (!packed) {
        engine::Log::Warning("[Utils] DecompressString failed: the text is not Base64");
        return std::string(failedReturn);
    }
    std::string error;
    auto bytes = DecompressBytes(*packed, &error);
    if (!bytes) {
        engine::Log::Warning("[Utils] DecompressString failed: " + error);
        return std::string(failedReturn);
    }
    return Utf8::Sanitize(*bytes);
}

}  // namespace Dorvek
