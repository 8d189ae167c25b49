/*
 * Compiles each forbidden word into a PCRE2 matcher and runs the matchers over texts, to detect or
 * to replace. Words arrive through OnCreate and LoadWordList, or directly through Initialize and
 * AddBadWord; PatternOf builds the expression that AddBadWord compiles. The matchers live in one
 * static list, so loading a new list from any component replaces the words for every caller. A
 * word that fails to compile or a match that stops with an error is logged, and the work goes on
 * with the next word.
 */
#include "framework/localization/BadWordsFinder.h"

// Has to come before the include: pcre2.h uses it to map the generic names onto the 8-bit
// functions, which suit UTF-8 text.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "framework/storage/Utf8.h"

namespace Dorvek::Localization {

DORVEK_COMPONENT(BadWordsFinder);

namespace {

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;

std::vector<Code>& Matchers() {
    static std::vector<Code> matchers;
    return matchers;
}

// Built once and shared by detection and censoring. If it cannot be created the result is null,
// which PCRE2 accepts and answers with its default limits.
pcre2_match_context* MatchContext() {
    static std::unique_ptr<pcre2_match_context, MatchContextDeleter> context = [] {
        std::unique_ptr<pcre2_match_context, MatchContextDeleter> c(pcre2_match_context_create(nullptr));
        if (c) {
            pcre2_set_match_limit(c.get(), BadWordsFinder::kMatchLimit);
            pcre2_set_depth_limit(c.get(), BadWordsFinder::kMatchLimit);
        }
        return c;
    }();
    return context.get();
}

std::string_view Trim(std::string_view s) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

bool IsAsciiAlnum(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// PCRE2 wants a real pointer even for an empty text.
PCRE2_SPTR Subject(std::string_view text) {
    return reinterpret_cast<PCRE2_SPTR>(text.data() != nullptr ? text.data() : "");
}

}  // namespace

// The body goes between characters only, so "ab" becomes \b(a+)([\W|\d|_]*)(b+)\b, which finds
// "a--bb" but not the "ab" inside "cab". A doubled letter in the word needs at least two in the
// text, as each has its own group.
std::string BadWordsFinder::PatternOf(std::string_view word) {
    std::string pattern = patternStart;
    bool first = true;
    for (char32_t c : Utf8::Decode(word)) {
        if (!first) pattern += patternBody;
        first = false;
        // ASCII punctuation is escaped: "\" before it always means "this character itself" in PCRE2,
        // while before a letter or digit it could start a class ("\d") and so is never added there.
        if (c < 0x80 && !IsAsciiAlnum(c)) pattern.push_back('\\');
        Utf8::Append(pattern, c);
    }
    pattern += patternEnd;
    return pattern;
}

void BadWordsFinder::AddBadWord(std::string_view badWord) {
    badWord = Trim(badWord);
    if (badWord.empty()) return;
    const std::string pattern = PatternOf(badWord);
    int error = 0;
    PCRE2_SIZE offset = 0;
    // PCRE2_UCP makes \b, \W and \d follow Unicode, without which letters outside ASCII would
    // count as separators. PCRE2_MATCH_INVALID_UTF lets a text with broken UTF-8 be searched
    // instead of being refused with an error.
    Code code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | PCRE2_MULTILINE | PCRE2_MATCH_INVALID_UTF,
                      &error, &offset, nullptr));
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof(message));
        engine::Log::Warning("[BadWordsFinder] word skipped, its pattern does not compile: " +
                             std::string(reinterpret_cast<const char*>(message)));
        return;
    }
    pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);  // optional speed-up; matching works without it
    Matchers().push_back(std::move(code));
}

void BadWordsFinder::Initialize(const std::vector<std::string>& badWords) {
    Matchers().clear();
    for (const auto& word : badWords) AddBadWord(word);
}

bool BadWordsFinder::HasBadWord(std::string_view text) {
    for (const auto& code : Matchers()) {
        std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
            pcre2_match_data_create_from_pattern(code.get(), nullptr));
        if (!match) continue;
        const int rc = pcre2_match(code.get(), Subject(text), text.size(), 0, 0, match.get(), MatchContext());
        // The match data is sized from the pattern, so a match returns a positive count and not
        // the 0 that means too little room.
        if (rc > 0) return true;
        if (rc != PCRE2_ERROR_NOMATCH) {
            engine::Log::Warning("[BadWordsFinder] matching stopped with code " + std::to_string(rc));
        }
    }
    return false;
}

std::string BadWordsFinder::Censore(std::string_view input, std::string_view replaceWith) {
    std::string text(input);
    for (const auto& code : Matchers()) {
        // A first guess at the size; many short matches with a longer replacement can outgrow it.
        std::string out(text.size() + replaceWith.size() + 64, '\0');
        for (int attempt = 0; attempt < 2; ++attempt) {
            PCRE2_SIZE length = out.size();
            const int rc = pcre2_substitute(
                code.get(), Subject(text), text.size(), 0,
                PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_LITERAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH,
                nullptr, MatchContext(), Subject(replaceWith), replaceWith.size(),
                reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
            // With PCRE2_SUBSTITUTE_OVERFLOW_LENGTH a call that runs out of room still reports the
            // size it needs in length, so one retry with that size is enough.
            if (rc == PCRE2_ERROR_NOMEMORY && attempt == 0) {
                out.assign(length + 1, '\0');
                continue;
            }
            // A count of 0 also lands here, with out holding an unchanged copy. On an error text
            // keeps the result of the earlier words.
            if (rc >= 0) {
                out.resize(length);
                text = std::move(out);
            } else {
                engine::Log::Warning("[BadWordsFinder] censoring stopped with code " + std::to_string(rc));
            }
            break;
        }
    }
    return text;
}

void BadWordsFinder::LoadWordList(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // For "a\r\nb" the lines are "a" and "b"; start then becomes 5, past the size of 4, and the
    // loop ends. A final line break only adds an empty line, which is dropped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) words.emplace_back(line);
        start = end + 1;
    }
    // A text without a single filled line leaves the present matchers in place instead of clearing
    // them.
    if (!words.empty()) Initialize(words);
}

std::size_t BadWordsFinder::Count() {
    return Matchers().size();
}

void BadWordsFinder::ResetForTests() {
    Matchers().clear();
}

void BadWordsFinder::ReadFields(const engine::Json& fields, engine::TemplateLinker& /*linker*/) {
    if (fields.contains("badWords") && fields["badWords"].is_string())
        badWords = fields["badWords"].get<std::string>();
}

void BadWordsFinder::OnCreate() {
    if (badWords.empty()) return;
    std::optional<std::string> text = engine::Assets::ReadText(badWords);
    if (!text) {
        engine::Log::Warning("[BadWordsFinder] word list not found: " + badWords);
        return;
    }
    LoadWordList(*text);
}

}  // namespace Dorvek::Localization
