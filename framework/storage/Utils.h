#pragma once
// Text packing for long texts sent to the server: LZMA, then Base64.
//
// Packed form (before Base64): the 5-byte LZMA properties 5D 00 00 40 00 (lc 3, lp 0, pb 2, 4 MiB
// dictionary), the input length as a 4-byte little-endian signed int, then the raw LZMA stream without
// an end marker. Unpacking also accepts a stream that ends with a marker. The compressed bytes are valid
// LZMA for any decoder of this form but are not guaranteed to equal another encoder's bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Dorvek {

class Utils {
  public:
    // Unpacking refuses to produce more than this many bytes: a 9-byte header may claim 2 GiB and a
    // few kilobytes of LZMA can expand to it, so hostile input must not decide what we allocate.
    static constexpr std::size_t kMaxDecompressedBytes = 64u * 1024u * 1024u;

    // Base64 of the packed form of the UTF-8 `text`; on failure logs the reason and returns `failedReturn`.
    static std::string CompressString(std::string_view text, std::string_view failedReturn);
    // The text of a Base64 packed form. Returns `failedReturn` silently for texts shorter than 10
    // characters, and with a logged warning for anything that is not a well-formed packed form.
    // Decoded bytes that are not valid UTF-8 have each malformed sequence replaced by U+FFFD.
    static std::string DecompressString(std::string_view compressedText, std::string_view failedReturn);

    // The packed form itself (no Base64), or nothing with `error` set.
    static std::optional<std::string> CompressBytes(std::string_view bytes, std::string* error = nullptr);
    static std::optional<std::string> DecompressBytes(std::string_view packed, std::string* error = nullptr);
};

}  // namespace Dorvek
