#pragma once
// Standard Base64 (alphabet A-Z a-z 0-9 + /, "=" padding), on OpenSSL's codec.

#include <optional>
#include <string>
#include <string_view>

namespace Dorvek::Base64 {

std::string Encode(std::string_view bytes);
// The decoded bytes, or nothing when `text` is not Base64: a character outside the alphabet, a
// length (white space aside) that is not a multiple of 4, or misplaced padding. Spaces, tabs, carriage
// returns and line feeds anywhere are ignored, as common encoders wrap long lines.
std::optional<std::string> Decode(std::string_view text);

}  // namespace Dorvek::Base64
