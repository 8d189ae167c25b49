/*
 * Hashes bytes with OpenSSL's one-call digest and writes them as hex. ComputeMD5 first reduces
 * text and salt to ASCII, while Md5Hex takes its bytes untouched.
 */
#include "framework/storage/Md5.h"

#include <openssl/evp.h>

#include "framework/storage/Utf8.h"

namespace Dorvek {

std::string Md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest gives an empty text instead of 32 digits.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}

std::string ToAscii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(text);
    // Works by code point, so a two-byte "é" becomes one "?".
    for (char32_t cp : Utf8::Decode(text)) out.push_back(cp < 0x80 ? static_cast<char>(cp) : '?');
    return out;
}

std::string ComputeMD5(std::string_view text, std::string_view salt) {
    return Md5Hex(ToAscii(text) + ToAscii(salt));
}

}  // namespace Dorvek
