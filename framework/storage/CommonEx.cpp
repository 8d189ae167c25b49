/*
 * Implements the non-template text helpers, each a static function that works on its arguments
 * alone. Bad input is answered with a value rather than an exception: the number parsers give back
 * the caller's default and the tests give false. The one thing kept between calls is the compiled
 * pattern behind IsLetterOrDigit.
 */
#include "framework/storage/CommonEx.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "framework/storage/Md5.h"
#include "framework/storage/Utf8.h"

namespace Dorvek {

namespace {

std::string_view Trim(std::string_view s) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Compiled once; PCRE2 code is read-only after compilation, so sharing it is safe.
const pcre2_code* LetterOrDigitPattern() {
    // A failed compile is kept as a null pointer and not retried, so IsLetterOrDigit then answers
    // false for every text.
    static pcre2_code* code = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        const char* pattern = "^[\\p{L}\\p{Nd}\\p{Zs}\\x{2028}\\x{2029}]+$";
        // PCRE2_DOLLAR_ENDONLY stops "$" from matching before a final line feed, which would let
        // "abc\n" pass. PCRE2_MATCH_INVALID_UTF makes malformed bytes a plain mismatch.
        return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                             PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY, &error,
                             &offset, nullptr);
    }();
    return code;
}

}  // namespace

bool CommonEx::HasContent(std::string_view s, int minLength) {
    if (s.empty()) return false;
    // A minimum of zero or less still asks for a non-empty text, because of the check above.
    return minLength <= 0 || Utf8::Utf16Length(s) >= static_cast<std::size_t>(minLength);
}

std::vector<std::uint8_t> CommonEx::GetBytes(std::string_view s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

std::string CommonEx::GetWithoutBOM(std::string_view s) {
    if (s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xEF &&
        static_cast<unsigned char>(s[1]) == 0xBB && static_cast<unsigned char>(s[2]) == 0xBF) {
        s.remove_prefix(3);
    }
    return std::string(s);
}

std::string CommonEx::EscapeURL(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 3);
    for (char ch : s) {
        // Bytes from 0x80 up must be non-negative here, both for isalnum and for the table index
        // below.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // High half first: the byte 0xC3 gives "%C3".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

bool CommonEx::ToBoolean(std::string_view s) {
    // Nothing is trimmed here, unlike in ToInt, so "true " is false.
    if (s.size() != 4) return false;
    std::string lower;
    for (char c : s) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return lower == "true";
}

int CommonEx::ToInt(std::string_view s, int defaultValue) {
    s = Trim(s);
    // std::from_chars takes a leading minus but not a plus, so one plus is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return defaultValue;
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars stops at the first character that does not fit and still reports success, so
    // "12px" is caught only by the end check.
    if (ec != std::errc() || end != s.data() + s.size()) return defaultValue;
    return value;
}

float CommonEx::ToFloat(std::string_view s, float defaultValue) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return defaultValue;
    float value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // from_chars also reads "inf" and "nan" as floats; isfinite turns them into the default.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return defaultValue;
    return value;
}

std::string CommonEx::ComputeMD5(std::string_view s, std::string_view salt) {
    return Dorvek::ComputeMD5(s, salt);
}

bool CommonEx::IsLetterOrDigit(std::string_view s) {
    if (s.empty()) return false;
    const pcre2_code* code = LetterOrDigitPattern();
    if (code == nullptr) return false;
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
    if (match == nullptr) return false;
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0, 0, match, nullptr);
    pcre2_match_data_free(match);
    // A match returns 1, as the pattern has no capture groups; a mismatch or an error is negative.
    return rc > 0;
}

std::string CommonEx::CleanFromCode(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c == '"') c = '\'';
    }
    return out;
}

}  // namespace Dorvek
