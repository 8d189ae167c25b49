/*
 * Decodes UTF-8 one code point at a time and encodes it back. Decoding, validation, repair and
 * UTF-16 counting all step through the text with the same Next function, so they agree on what
 * counts as malformed. Next needs an index inside the text, which its callers' loop conditions
 * ensure.
 */
#include "framework/storage/Utf8.h"

namespace Dorvek::Utf8 {

namespace {

// Decodes one code point at `i` and advances `i` past it (by one byte for a malformed sequence, so
// the next lead byte starts a fresh attempt).
char32_t Next(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // Lead bytes C0 and C1 could only start overlong forms, so they fall through to the malformed
    // case.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
        minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // A sequence cut off by the end of the text is rejected here, before the loop below could read
    // past it.
    if (i + length > text.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < length; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Catches what the lead byte alone does not show. E0 80 80 decodes to 0, below the minimum of
    // 0x800; only its first byte is skipped, so the two stray bytes after it give two more
    // replacements.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return cp;
}

}  // namespace

std::u32string Decode(std::string_view text) {
    std::u32string out;
    // Each code point uses at least one byte, so the byte count is always enough room.
    out.reserve(text.size());
    DecodeInto(text, out);
    return out;
}

void DecodeInto(std::string_view text, std::u32string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) out.push_back(Next(text, i));
}

void Append(std::string& out, char32_t cp) {
    // Replacing bad values first means the branches below only ever write well-formed UTF-8.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Encode(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size() * 2);
    for (char32_t cp : codePoints) Append(out, cp);
    return out;
}

bool IsValid(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t before = i;
        char32_t cp = Next(text, i);
        // A genuine U+FFFD in the input is three bytes long; a replacement for bad bytes is one.
        if (cp == kReplacement && i - before == 1) return false;
    }
    return true;
}

std::string Sanitize(std::string_view text) {
    if (IsValid(text)) return std::string(text);
    return Encode(Decode(text));
}

std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    // Code points from U+10000 up need a surrogate pair, so a four-byte emoji counts as 2; a
    // malformed byte counts as 1.
    for (std::size_t i = 0; i < text.size();) units += Next(text, i) >= 0x10000 ? 2 : 1;
    return units;
}

}  // namespace Dorvek::Utf8
