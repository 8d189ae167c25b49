#pragma once
// BadWordsFinder: tells whether a text holds a forbidden word, also when the word is disguised by
// repeated letters or by separators, digits or underscores between its letters, and censors such
// words. The matchers are static, shared by every caller. A BadWordsFinder component in the scene loads
// the word list asset (one word per line) when it is created.
//
// Pattern of a word c1..cn: \b(c1+)([\W|\d|_]*)(c2+) ... (cn+)\b, caseless, multi-line, Unicode
// classes (letters of every script are word characters). Letters that are regular-expression syntax
// are escaped, so a word in the list can only ever match itself.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"

namespace Dorvek::Localization {

class BadWordsFinder : public engine::Component {
  public:
    static constexpr const char* patternStart = "\\b(";
    static constexpr const char* patternBody = "+)([\\W|\\d|_]*)(";
    static constexpr const char* patternEnd = "+)\\b";
    // Matching stops after this many backtracking steps (a word with digits in it makes the letters and
    // the separators overlap); a text that hits the limit counts as not matching that word.
    static constexpr unsigned kMatchLimit = 200000;

    // Discards every matcher and adds one per word (each trimmed; empty ones skipped).
    static void Initialize(const std::vector<std::string>& badWords);
    // Adds the matcher of one word (trimmed); an empty word is ignored.
    static void AddBadWord(std::string_view badWord);
    // True when any matcher finds a match anywhere in `text`.
    static bool HasBadWord(std::string_view text);
    // Applies the matchers in list order, each replacing every match (whole, whatever its length) by
    // `replaceWith` in the text so far.
    static std::string Censore(std::string_view text, std::string_view replaceWith);
    // Splits a word-list text (LF or CRLF lines), drops empty lines, and initialises with the rest
    // when any remain.
    static void LoadWordList(std::string_view text);
    // The regular expression of one word.
    static std::string PatternOf(std::string_view word);
    static std::size_t Count();
    static void ResetForTests();

    // Component: the word-list asset path (for example "BadWords/BadWords"), set in the template.
    std::string badWords;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
    void OnCreate() override;
};

}  // namespace Dorvek::Localization
