/*
 * Turns bytes into Base64 text and back through OpenSSL's block functions. Encode sizes its buffer
 * up front and trims it to the count reported. Decode drops white space, checks the form, and only
 * then decodes and cuts off the bytes that stand for padding.
 */
#include "framework/storage/Base64.h"

#include <openssl/evp.h>

namespace Dorvek::Base64 {

namespace {

bool IsAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::string Encode(std::string_view bytes) {
    if (bytes.empty()) return {};
    // Each started group of 3 bytes gives 4 characters, plus one for the NUL that EVP_EncodeBlock
    // appends: 5 bytes need 4 * 2 + 1 = 9.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

std::optional<std::string> Decode(std::string_view text) {
    // OpenSSL's block decoder is lenient about padding, so the form is checked here first.
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        clean.push_back(c);
    }
    if (clean.size() % 4 != 0) return std::nullopt;
    if (clean.empty()) return std::string();
    std::size_t padding = 0;
    if (clean.back() == '=') ++padding;
    if (clean.size() >= 2 && clean[clean.size() - 2] == '=') ++padding;
    // Only the last two places may hold "=", so in "ab=c" it is refused here.
    for (std::size_t i = 0; i < clean.size() - padding; ++i) {
        if (!IsAlphabet(clean[i])) return std::nullopt;
    }
    std::string out(clean.size() / 4 * 3, '\0');
    int written =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (written < 0 || static_cast<std::size_t>(written) < padding) return std::nullopt;
    // Padding is decoded as zero bytes: "QQ==" reports 3, and cutting 2 leaves "A".
    out.resize(static_cast<std::size_t>(written) - padding);
    return out;
}

}  // namespace Dorvek::Base64
