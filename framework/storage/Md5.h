#pragma once
// MD5 digests as 32 upper-case hexadecimal digits (the form the server compares).

#include <string>
#include <string_view>

namespace Dorvek {

// MD5 of the bytes as given.
std::string Md5Hex(std::string_view bytes);
// MD5 of the ASCII form of `text` followed by the ASCII form of `salt`. Each character outside ASCII
// (one code point of the UTF-8 text, or one malformed byte) becomes "?", the usual ASCII fallback,
// so a hash of non-ASCII input is still well defined on both ends.
std::string ComputeMD5(std::string_view text, std::string_view salt);
// The ASCII form used above.
std::string ToAscii(std::string_view text);

}  // namespace Dorvek
