/*
 * Checks the step that turns Persian text in reading order into the glyphs a plain left-to-right
 * renderer can draw. ShapeText picks the joined form of each letter, then orders the runs and
 * mirrors brackets according to the base direction. The main table compares code points, and the
 * later tests tie the UTF-8 overload, the Extensions helper and the character tables to the same
 * behaviour.
 */
#include "framework/localization/PersianTextUI.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "framework/localization/Extensions.h"
#include "framework/storage/Utf8.h"

namespace Dorvek::Localization {
namespace {

// Expected and actual text are compared as code points in hex, because a failure printed as glyphs
// would hide which joined form was chosen. Four digits are a minimum, so U+1F600 prints five.
std::string Hex(const std::u32string& s) {
    std::string out;
    char buf[16];
    for (char32_t c : s) {
        std::snprintf(buf, sizeof(buf), "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

struct Case {
    const char* name;
    std::u32string input;    // reading order
    std::u32string display;  // leftmost first
};

// Four letters give three glyphs: the first takes its initial form FEB3, lam and alef merge into
// FEFC, and the last stands alone as FEE1 because alef does not join onward. Leftmost first, that
// is FEE1 FEFC FEB3.
const std::u32string kSalam = U"\u0633\u0644\u0627\u0645";

TEST(PersianTextUITest, ShapesAndOrdersTheListedCases) {
    // Digits keep their own order while their run moves: in the case with 12, the Persian digits 1
    // and 2 come first on the left and the word follows to their right.
    const Case cases[] = {
        {"lam-alef inside a word", kSalam, U"\uFEE1\uFEFC\uFEB3"},
        {"lam-alef alone", U"\u0644\u0627", U"\uFEFB"},
        {"brackets swap and the order reverses", U"(" + kSalam + U")", U"(\uFEE1\uFEFC\uFEB3)"},
        {"trailing full stop is its own run", kSalam + U".", U".\uFEE1\uFEFC\uFEB3"},
        {"number keeps its order with Persian digits", U"\u0645\u0627\u0634\u06CC\u0646 12",
         U"\u06F1\u06F2 \uFEE6\uFBFF\uFEB7\uFE8E\uFEE3"},
        {"Latin word then Persian word", U"abc " + kSalam, U"\uFEE1\uFEFC\uFEB3 abc"},
        {"non-joiner splits the joining and disappears", U"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",
         U"\uFEE2\uFEEB\uFE8D\uFEEE\uFEA7\uFBFD\uFEE3"},
        {"Arabic yeh becomes Farsi yeh", U"\u0645\u064A\u0646", U"\uFEE6\uFBFF\uFEE3"},
        {"Latin with spaces is unchanged", U"a b", U"a b"},
        {"lam before alef with madda keeps its own form", U"\u0644\u0622", U"\uFE82\uFEDF"},
        {"hamza joins nothing", U"\u0628\u0621\u0628", U"\uFE8F\u0621\uFE8F"},
        {"right-joining letter breaks the join to the next", U"\u0628\u0627\u0628", U"\uFE8F\uFE8E\uFE91"},
        {"medial forms", U"\u0628\u0628\u0628", U"\uFE90\uFE92\uFE91"},
        {"guillemets swap in right-to-left text", U"\u00AB" + kSalam + U"\u00BB",
         U"\u00AB\uFEE1\uFEFC\uFEB3\u00BB"},
        {"lines are shaped separately", kSalam + U"\nab", U"\uFEE1\uFEFC\uFEB3\nab"},
        {"Arabic comma stays and breaks the join", U"\u0628\u060C\u0628", U"\uFE8F\u060C\uFE8F"},
        {"two words swap places", U"\u0628\u0628 \u0645\u0645", U"\uFEE2\uFEE3 \uFE90\uFE91"},
        {"empty", U"", U""},
        {"characters outside the tables pass", U"\u0629\U0001F600", U"\u0629\U0001F600"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(PersianTextUI::ShapeText(c.input, true)), Hex(c.display)) << c.name;
    }
}

TEST(PersianTextUITest, Utf8FormAndExtensionsAgreeWithCodePoints) {
    const std::string text = "سلام ۱۲ abc (دنیا)";
    // The view points into the temporary string from Decode, which lives until the end of this
    // statement; keeping the view longer would leave it dangling.
    const std::string shaped =
        Utf8::Encode(PersianTextUI::ShapeText(std::u32string_view(Utf8::Decode(text)), true));
    EXPECT_EQ(PersianTextUI::ShapeText(text, true), shaped);
    EXPECT_EQ(Extensions::Persian(text), shaped);
    EXPECT_EQ(Extensions::Persian(text, true), shaped);
    // The flag makes no difference for this text.
    EXPECT_EQ(Extensions::Persian(text, false), shaped);
    // Malformed bytes do not break shaping.
    EXPECT_EQ(PersianTextUI::ShapeText(std::string_view("\xFF\xD8"), true), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The base direction governs the order of the runs; the Persian word is still joined and reversed
// within its own run.
TEST(PersianTextUITest, LeftToRightTextKeepsLogicalOrder) {
    // With left-to-right direction the runs stay in order and brackets are not swapped.
    EXPECT_EQ(Hex(PersianTextUI::ShapeText(U"(ab) " + kSalam, false)), Hex(U"(ab) \uFEE1\uFEFC\uFEB3"));
}

TEST(PersianTextUITest, TablesCoverTheLettersDigitsAndPunctuation) {
    int entries = 0;
    // Counting over the whole 16-bit range catches an entry added to or lost from the tables. The
    // counter is 32 bits wide, so it can reach the end value.
    for (char32_t c = 0; c < 0x10000; ++c) entries += PersianTextUI::Info(c) != nullptr ? 1 : 0;
    EXPECT_EQ(entries, 48);
    using T = PersianTextUI::CharType;
    EXPECT_EQ(PersianTextUI::GetCharType(U' ', true), T::Space);
    EXPECT_EQ(PersianTextUI::GetCharType(U'.', true), T::Neutral);
    // A bracket takes the base direction, unlike the full stop, which is neutral.
    EXPECT_EQ(PersianTextUI::GetCharType(U'(', true), T::RTL);
    EXPECT_EQ(PersianTextUI::GetCharType(U'(', false), T::LTR);
    // These count as left-to-right even in right-to-left text, the Arabic question mark and the
    // non-joiner included; the Arabic comma below does not. The casts give the list a single
    // element type.
    for (char32_t c : {U'!', U'?', U',', char32_t(0x061F), char32_t(0x200C), U'5', U'a'}) {
        EXPECT_EQ(PersianTextUI::GetCharType(c, true), T::LTR) << static_cast<unsigned>(c);
    }
    EXPECT_EQ(PersianTextUI::GetCharType(0x060C, true), T::RTL);
}

}  // namespace
}  // namespace Dorvek::Localization
