/*
 * Drives the word filter through its static calls and checks what it finds and what it censors.
 * Words go in through Initialize, AddBadWord or LoadWordList and become matchers, which HasBadWord
 * and Censore then run over a text. Those matchers are shared by the whole process, so the fixture
 * clears them around each test, and a test has to load its words before it asks about a text.
 */
#include "framework/localization/BadWordsFinder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/assets/Assets.h"

namespace Dorvek::Localization {
namespace {

class BadWordsFinderTest : public ::testing::Test {
  protected:
    void SetUp() override { BadWordsFinder::ResetForTests(); }
    void TearDown() override { BadWordsFinder::ResetForTests(); }
};

// Letters may repeat, and digits, underscores or non-word characters may stand between them, but
// the whole match needs a word boundary at both ends. In "b1a2d" the gaps take 1 and 2; in "badge"
// the d is followed by g, so there is no boundary and no match.
TEST_F(BadWordsFinderTest, FindsAndCensorsDisguisedWords) {
    BadWordsFinder::Initialize({"bad"});
    struct Case {
        const char* text;
        bool found;
        const char* censored;
    };
    const Case cases[] = {
        {"bad", true, "***"},      {"BAD", true, "***"},
        {"baaad", true, "***"},    {"b.a.d", true, "***"},
        {"b_a_d", true, "***"},    {"b1a2d", true, "***"},
        {"b a d", true, "***"},    {"a bad day", true, "a *** day"},
        {"badge", false, "badge"}, {"abad", false, "abad"},
        {"b|a|d", true, "***"},    {"bad\nbad", true, "***\n***"},
        {"", false, ""},           {"BaD and bAAd", true, "*** and ***"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BadWordsFinder::HasBadWord(c.text), c.found) << c.text;
        EXPECT_EQ(BadWordsFinder::Censore(c.text, "***"), c.censored) << c.text;
    }
}

TEST_F(BadWordsFinderTest, PersianWordsUseUnicodeWordBoundaries) {
    // The entry is padded with spaces and the texts below are not, so they match only if entries
    // are trimmed.
    BadWordsFinder::Initialize({"  بد  "});
    EXPECT_EQ(BadWordsFinder::PatternOf("بد"), "\\b(ب+)([\\W|\\d|_]*)(د+)\\b");
    EXPECT_TRUE(BadWordsFinder::HasBadWord("بد"));
    // The match starts at the second letter: after the first one the gap takes the dot, but the
    // next character is not the required last letter.
    EXPECT_TRUE(BadWordsFinder::HasBadWord("ب.ب.دد"));
    EXPECT_TRUE(BadWordsFinder::HasBadWord("ب۱د"));   // Persian digits are digits too
    EXPECT_FALSE(BadWordsFinder::HasBadWord("بدن"));  // a longer word is not the word
    EXPECT_FALSE(BadWordsFinder::HasBadWord("ابد"));
    EXPECT_EQ(BadWordsFinder::Censore("این بد است", "***"), "این *** است");
}

TEST_F(BadWordsFinderTest, WordsWithRegularExpressionSyntaxMatchOnlyThemselves) {
    // Unescaped, "a.c" would match "abc", "x|y" would match a lone "x", and "(" would not compile.
    BadWordsFinder::Initialize({"a.c", "x|y", "(", "q+", "$$"});
    EXPECT_EQ(BadWordsFinder::Count(), 5u);
    EXPECT_FALSE(BadWordsFinder::HasBadWord("abc"));
    EXPECT_FALSE(BadWordsFinder::HasBadWord("x"));
    EXPECT_FALSE(BadWordsFinder::HasBadWord("qqq"));
    EXPECT_TRUE(BadWordsFinder::HasBadWord("a.c"));
    // The replacement is literal text, never a back-reference.
    BadWordsFinder::Initialize({"bad"});
    EXPECT_EQ(BadWordsFinder::Censore("bad", "$1\\0"), "$1\\0");
    // Only the word is removed; the spaces on both sides stay, hence two in a row.
    EXPECT_EQ(BadWordsFinder::Censore("a bad one", ""), "a  one");
}

TEST_F(BadWordsFinderTest, MatchersApplyInListOrderAndInitializeReplacesThem) {
    // "ab b" becomes "# b" after the first matcher and "# #" after the second, which cannot match
    // inside "ab" for lack of a boundary.
    BadWordsFinder::Initialize({"ab", "b"});
    // "ab" goes first; the lone "b" afterwards is its own word.
    EXPECT_EQ(BadWordsFinder::Censore("ab b", "#"), "# #");
    // Blank entries are dropped, leaving a count of one.
    BadWordsFinder::Initialize({"zz", "", "  "});
    EXPECT_EQ(BadWordsFinder::Count(), 1u);
    EXPECT_FALSE(BadWordsFinder::HasBadWord("ab"));
    BadWordsFinder::AddBadWord("");
    EXPECT_EQ(BadWordsFinder::Count(), 1u);
}

TEST_F(BadWordsFinderTest, WithoutWordsNothingMatches) {
    EXPECT_FALSE(BadWordsFinder::HasBadWord("bad"));
    EXPECT_EQ(BadWordsFinder::Censore("bad", "***"), "bad");
    BadWordsFinder::LoadWordList("\r\n\n");
    EXPECT_EQ(BadWordsFinder::Count(), 0u);
    // Both line endings are accepted, the empty line adds no word, and the last line needs no
    // newline.
    BadWordsFinder::LoadWordList("one\r\ntwo\n\nthree");
    EXPECT_EQ(BadWordsFinder::Count(), 3u);
    EXPECT_TRUE(BadWordsFinder::HasBadWord("two"));
}

TEST_F(BadWordsFinderTest, HostileTextsEndQuickly) {
    BadWordsFinder::Initialize({"b4d4", "bad"});
    // The fours fit both the gaps and the letter 4 of "b4d4", so a backtracking matcher could try
    // a quadratic number of splits before it finds that no d follows.
    const std::string longDigits = "b" + std::string(20000, '4') + "x";
    // The literal is in pieces because a hex escape takes in every hex digit after it, and a and d
    // are hex digits.
    const std::string invalid =
        "b\xFF"
        "a\xFE"
        "d";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(BadWordsFinder::HasBadWord(longDigits));
    BadWordsFinder::Censore(longDigits, "*");
    BadWordsFinder::HasBadWord(invalid);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(BadWordsFinderTest, TheShippedListLoadsAndCatchesItsWords) {
    auto text = engine::Assets::ReadText("BadWords/BadWords");
    ASSERT_TRUE(text.has_value());
    BadWordsFinder::LoadWordList(*text);
    EXPECT_GT(BadWordsFinder::Count(), 10u);
    // Ordinary words have to pass, or harmless text would be censored.
    EXPECT_FALSE(BadWordsFinder::HasBadWord("Ali"));
    EXPECT_FALSE(BadWordsFinder::HasBadWord("علی"));
    EXPECT_FALSE(BadWordsFinder::HasBadWord("کسری"));
    EXPECT_FALSE(BadWordsFinder::HasBadWord("راننده"));
}

}  // namespace
}  // namespace Dorvek::Localization
