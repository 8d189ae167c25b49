#include "server/web/ScoreHash.h"

#include "server/web/Crypto.h"

namespace dorvek::web {

namespace {

// UTF-8 text to ASCII with one "?" per character outside it, as the game's encoder writes it.
std::string ToAscii(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c & 0xC0) != 0x80) {
            out.push_back('?');  // the lead byte of a sequence; its continuation bytes are skipped
        }
    }
    return out;
}

}  // namespace

std::string ComputeScoreHash(const ScoreHashTexts& texts, std::int64_t score, std::int64_t value,
                             const std::string& name) {
    std::string text = texts.prefix + std::to_string(score) + texts.separator + std::to_string(value) +
                       texts.separator2 + name + texts.salt;
    return Crypto::Md5Hex(ToAscii(text));
}

}  // namespace dorvek::web
