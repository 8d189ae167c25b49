/*
 * Cleans and checks typed text, treating it as UTF-8 where characters matter. IsAcceptableNickname
 * expects text that has been through Clean, and joins the length, character and bad-word checks.
 * The functions keep no state apart from one compiled pattern, which is built on first use and
 * reused.
 */
#include "game/menus/NameEntry.h"

// PCRE2 needs the code unit width defined before its header is included; 8 selects the functions
// for UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"
#include "framework/localization/BadWordsFinder.h"

namespace game {

std::string NameEntry::Clean(std::string_view text) {
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    std::string out(text);
    // A quoted nickname is still refused later, as a single quote is no letter, digit or space.
    std::replace(out.begin(), out.end(), '"', '\'');
    return out;
}

std::size_t NameEntry::Length(std::string_view text) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are skipped, so a Persian word of four
    // letters in eight bytes counts 4.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool NameEntry::OnlyLettersDigitsSpaces(std::string_view text) {
    // Unicode properties rather than byte tests, so Persian letters and digits pass and symbols,
    // emoji and format characters of every script do not.
    static pcre2_code* pattern = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* code =
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(u8R"(^[\p{L}\p{Nd} ]*$)"), PCRE2_ZERO_TERMINATED,
                          PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
        if (code == nullptr) engine::Log::Error("[NameEntry] the character pattern does not compile");
        return code;
    }();
    // A pattern that failed to compile is not tried again, and every text is then refused.
    if (pattern == nullptr) return false;
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(pattern, nullptr);
    const int rc =
        pcre2_match(pattern, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match, nullptr);
    pcre2_match_data_free(match);
    return rc >= 0;  // invalid UTF-8 is an error code, and so refused
}

bool NameEntry::IsAcceptableNickname(std::string_view cleaned) {
    const std::size_t length = Length(cleaned);
    // The length is tested first and the bad-word search runs last, only on text that passed the
    // others.
    return length >= kMinNickname && length <= kMaxNickname && OnlyLettersDigitsSpaces(cleaned) &&
           !Dorvek::Localization::BadWordsFinder::HasBadWord(cleaned);
}

std::string NameEntry::Lower(std::string_view text) {
    std::string out(text);
    // The cast matters: std::tolower is undefined for negative values, which bytes above 127 can
    // be where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string NameEntry::ShownPassword(std::string_view password) {
    // Lowering comes first so that a typed "L" and "l" end up the same: "HeLlo1" is shown as
    // "heLLo1".
    std::string out = Lower(password);
    std::replace(out.begin(), out.end(), 'l', 'L');
    return out;
}

}  // namespace game
