#pragma once
// UTF-8 <-> code points. Text is UTF-8 std::string in every interface; code that must reason about
// characters (shaping, lengths, ASCII forms) converts here. Decoding never fails: each malformed
// sequence becomes one U+FFFD, so hostile bytes cannot throw from later JSON or display code.

#include <cstddef>
#include <string>
#include <string_view>

namespace Dorvek::Utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Code points of `text`; malformed sequences, overlong forms, surrogates and values above U+10FFFF
// each decode as U+FFFD.
std::u32string Decode(std::string_view text);
// The same into `out` (replaced), whose memory is reused.
void DecodeInto(std::string_view text, std::u32string& out);
// UTF-8 of `codePoints`; invalid code points are written as U+FFFD.
std::string Encode(std::u32string_view codePoints);
void Append(std::string& out, char32_t codePoint);
// `text` with every malformed sequence replaced by U+FFFD (valid input comes back unchanged).
std::string Sanitize(std::string_view text);
bool IsValid(std::string_view text);
// Length in UTF-16 code units: what a "character count" meant for the stored and sent texts.
std::size_t Utf16Length(std::string_view text);

}  // namespace Dorvek::Utf8
