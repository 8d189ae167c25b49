#pragma once
// Request bodies sent compressed (Content-Encoding gzip, deflate or br): expanded piece by piece and
// stopped as soon as the output would pass the limit, so a few KiB that expand to gigabytes cost no
// more than the limit.

#include <cstddef>
#include <string>
#include <string_view>

namespace dorvek::web {

enum class BodyDecodeResult { Ok, TooLarge, Unsupported, Malformed };

// `encoding`: the Content-Encoding header's value (empty or "identity": the body as it is).
BodyDecodeResult DecodeBody(std::string_view encoding, std::string_view body, std::size_t limit,
                            std::string& out);

}  // namespace dorvek::web
