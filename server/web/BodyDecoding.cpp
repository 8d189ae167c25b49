/*
 * Expands a request body according to its Content-Encoding, holding the output to a byte limit
 * chosen by the caller. DecodeBody normalises the coding name, copies an identity body directly,
 * and hands gzip and deflate to zlib and br to the Brotli decoder. Both decoders run the same
 * loop: fill a fixed stack buffer, compare its size with the room left, and only then append it.
 * The result is therefore complete only on Ok; after a failure the output may hold the pieces
 * decoded before it.
 */
#include "server/web/BodyDecoding.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace dorvek::web {

namespace {

// Drops blanks anywhere in the text, so " GZip " becomes "gzip". A list such as "gzip, br" becomes
// "gzip,br", which matches no coding and ends as Unsupported. The cast matters because tolower is
// undefined for negative char values.
std::string Lower(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t')
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

constexpr std::size_t kPiece = 16 * 1024;

BodyDecodeResult Inflate(std::string_view body, int windowBits, std::size_t limit, std::string& out) {
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) return BodyDecodeResult::Malformed;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.avail_in = static_cast<uInt>(body.size());
    char piece[kPiece];
    BodyDecodeResult result = BodyDecodeResult::Malformed;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(piece);
        z.avail_out = sizeof piece;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t made = sizeof piece - z.avail_out;
        // The room left, with min keeping the unsigned subtraction from wrapping. With a limit of
        // 20000, a first full piece of 16384 leaves 3616, so a second full piece gives TooLarge
        // before it is appended. Output of exactly the limit passes.
        if (made > limit - std::min(limit, out.size())) {
            result = BodyDecodeResult::TooLarge;
            break;
        }
        out.append(piece, made);
        if (rc == Z_STREAM_END) {
            result = BodyDecodeResult::Ok;
            break;
        }
        // Tested after the stream end, because the last call may use up the input and produce
        // nothing yet still succeed. An empty body ends here as Malformed.
        if (rc != Z_OK || (made == 0 && z.avail_in == 0)) break;  // damaged or cut off
    }
    inflateEnd(&z);
    return result;
}

BodyDecodeResult Unbrotli(std::string_view body, std::size_t limit, std::string& out) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state == nullptr) return BodyDecodeResult::Malformed;
    const std::uint8_t* in = reinterpret_cast<const std::uint8_t*>(body.data());
    std::size_t inLeft = body.size();
    std::uint8_t piece[kPiece];
    BodyDecodeResult result = BodyDecodeResult::Malformed;
    for (;;) {
        std::uint8_t* next = piece;
        std::size_t outLeft = sizeof piece;
        const BrotliDecoderResult rc =
            BrotliDecoderDecompressStream(state, &inLeft, &in, &outLeft, &next, nullptr);
        const std::size_t made = sizeof piece - outLeft;
        if (made > limit - std::min(limit, out.size())) {
            result = BodyDecodeResult::TooLarge;
            break;
        }
        out.append(reinterpret_cast<const char*>(piece), made);
        if (rc == BROTLI_DECODER_RESULT_SUCCESS) {
            result = BodyDecodeResult::Ok;
            break;
        }
        // The decoder was given the whole body at once, so a request for more input means the
        // stream was cut short.
        if (rc != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) break;  // damaged or cut off
    }
    BrotliDecoderDestroyInstance(state);
    return result;
}

}  // namespace

BodyDecodeResult DecodeBody(std::string_view encoding, std::string_view body, std::size_t limit,
                            std::string& out) {
    out.clear();
    const std::string coding = Lower(encoding);
    if (coding.empty() || coding == "identity") {
        if (body.size() > limit) return BodyDecodeResult::TooLarge;
        out.assign(body);
        return BodyDecodeResult::Ok;
    }
    // 16 + 15: a gzip wrapper; 15: a zlib wrapper (what "deflate" means in HTTP).
    if (coding == "gzip" || coding == "x-gzip") return Inflate(body, 16 + MAX_WBITS, limit, out);
    if (coding == "deflate") return Inflate(body, MAX_WBITS, limit, out);
    if (coding == "br") return Unbrotli(body, limit, out);
    return BodyDecodeResult::Unsupported;
}

}  // namespace dorvek::web
