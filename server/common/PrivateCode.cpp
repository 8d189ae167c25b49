#include "server/common/PrivateCode.h"

namespace dorvek::protocol {

namespace {

// The next code point of UTF-8 text (0xFFFD for a broken sequence, which no code contains).
char32_t NextPoint(std::string_view s, std::size_t& at) {
    const auto b = static_cast<unsigned char>(s[at++]);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    char32_t point = b & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if (at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) return 0xFFFD;
        point = (point << 6) | (static_cast<unsigned char>(s[at++]) & 0x3F);
    }
    return point;
}

}  // namespace

bool IsPrivateCode(const PrivateCode& code) {
    for (const char c : code)
        if (kPrivateCodeAlphabet.find(c) == std::string_view::npos) return false;
    return true;
}

std::optional<PrivateCode> NormalisePrivateCode(std::string_view typed, CodeProblem* problem) {
    PrivateCode code{};
    std::size_t n = 0;
    auto fail = [&](CodeProblem p) -> std::optional<PrivateCode> {
        if (problem) *problem = p;
        return std::nullopt;
    };
    // A typed code longer than this is no code, whatever it holds; the loop ends early for it.
    constexpr std::size_t kLongest = 64;
    if (typed.size() > kLongest) return fail(CodeProblem::Length);
    for (std::size_t at = 0; at < typed.size();) {
        char32_t p = NextPoint(typed, at);
        // Spaces (also the zero-width joiner Persian keyboards put in) and dashes only group the code.
        if (p == U' ' || p == U'-' || p == U'\u200c' || p == U'\u00a0' || p == U'\u2010' || p == U'\u2013')
            continue;
        if (p >= U'\u06f0' && p <= U'\u06f9') p = U'0' + (p - U'\u06f0');  // Persian digits
        if (p >= U'\u0660' && p <= U'\u0669') p = U'0' + (p - U'\u0660');  // Arabic-Indic digits
        if (p >= U'a' && p <= U'z') p = p - U'a' + U'A';
        if (p > 0x7F || kPrivateCodeAlphabet.find(static_cast<char>(p)) == std::string_view::npos)
            return fail(CodeProblem::Character);
        if (n == code.size()) return fail(CodeProblem::Length);
        code[n++] = static_cast<char>(p);
    }
    if (n != code.size()) return fail(CodeProblem::Length);
    if (problem) *problem = CodeProblem::Ok;
    return code;
}

std::string PrivateCodeText(const PrivateCode& code) {
    return std::string(code.begin(), code.end());
}

}  // namespace dorvek::protocol
