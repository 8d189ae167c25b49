/*
 * Turns text in logical order into glyphs in display order, for a renderer that simply draws
 * characters from left to right. Each line is cut into runs of one direction, each run into
 * tokens, and each token's characters are replaced by the form their neighbours call for. Order is
 * reversed at three levels: runs by the text's direction, tokens by their run's, characters by
 * their token's. One static table supplies both the joining forms and the direction of characters,
 * so a letter added there changes the cutting as well as the glyphs.
 */
#include "framework/localization/PersianTextUI.h"

#include <array>
#include <vector>

#include "framework/storage/Utf8.h"

namespace Dorvek::Localization {

namespace {

using CharacterInfo = PersianTextUI::CharacterInfo;
using CharType = PersianTextUI::CharType;

constexpr char32_t kLam = 0x0644;
constexpr char32_t kAlef = 0x0627;
// Serves as a table key too: the pair lam, alef is looked up under this code, so the ligature gets
// its joined form 0xFEFC like any other letter.
constexpr char32_t kLamAlef = 0xFEFB;
constexpr char32_t kArabicYeh = 0x064A;
constexpr char32_t kFarsiYeh = 0x06CC;
constexpr char32_t kZeroWidthNonJoiner = 0x200C;
// Joins nothing and is in no table: stands outside both ends of a token.
constexpr char32_t kSentinel = 0x0000;

enum class Joining { Dual, Right };

// An index byte holds the entry number plus 1, which limits the table to 255 entries; it is filled
// once in the constructor and only read afterwards.
struct Tables {
    // Indexed by the BMP code point: 0 for "not in the table", else the entry's index + 1. Every shaped
    // character is in the BMP, so anything above it needs no lookup.
    std::array<std::uint8_t, 0x10000> index{};
    std::vector<CharacterInfo> entries;

    void Add(char32_t c, const CharacterInfo& info) {
        entries.push_back(info);
        index[c] = static_cast<std::uint8_t>(entries.size());
    }
    // Relies on the presentation forms lying in the order isolated, final, initial, medial. For
    // 0x0628 the isolated form 0xFE8F gives final 0xFE90, initial 0xFE91 and medial 0xFE92.
    void AddLetter(char32_t c, char16_t isolated, Joining joining) {
        CharacterInfo info;
        info.isolated = isolated;
        info.final = static_cast<char16_t>(isolated + 1);
        if (joining == Joining::Dual) {
            info.initial = static_cast<char16_t>(isolated + 2);
            info.medial = static_cast<char16_t>(isolated + 3);
        } else {
            // A right-joining letter has two forms only, so the other two repeat them: alef is
            // 0xFE8D at the start of a word and 0xFE8E after a joining letter. GetGlyph can then
            // choose by the neighbours alone, without asking what kind of letter it has.
            info.initial = isolated;
            info.medial = info.final;
            info.joinsNext = false;
        }
        Add(c, info);
    }
    // All four forms are the same and both joins are off, so the character looks the same
    // everywhere and its neighbours treat it as a break.
    void AddUnjoined(char32_t c, char16_t form, bool rightToLeft) {
        CharacterInfo info{form, form, form, form, false, false, rightToLeft};
        Add(c, info);
    }

    Tables() {
        struct Letter {
            char32_t c;
            char16_t isolated;
            Joining joining;
        };
        const Letter letters[] = {
            {0x0627, 0xFE8D, Joining::Right}, {0x0622, 0xFE81, Joining::Right},
            {0x0628, 0xFE8F, Joining::Dual},  {0x067E, 0xFB56, Joining::Dual},
            {0x062A, 0xFE95, Joining::Dual},  {0x062B, 0xFE99, Joining::Dual},
            {0x062C, 0xFE9D, Joining::Dual},  {0x0686, 0xFB7A, Joining::Dual},
            {0x062D, 0xFEA1, Joining::Dual},  {0x062E, 0xFEA5, Joining::Dual},
            {0x062F, 0xFEA9, Joining::Right}, {0x0630, 0xFEAB, Joining::Right},
            {0x0631, 0xFEAD, Joining::Right}, {0x0632, 0xFEAF, Joining::Right},
            {0x0698, 0xFB8A, Joining::Right}, {0x0633, 0xFEB1, Joining::Dual},
            {0x0634, 0xFEB5, Joining::Dual},  {0x0635, 0xFEB9, Joining::Dual},
            {0x0636, 0xFEBD, Joining::Dual},  {0x0637, 0xFEC1, Joining::Dual},
            {0x0638, 0xFEC5, Joining::Dual},  {0x0639, 0xFEC9, Joining::Dual},
            {0x063A, 0xFECD, Joining::Dual},  {0x0641, 0xFED1, Joining::Dual},
            {0x0642, 0xFED5, Joining::Dual},  {0x06A9, 0xFB8E, Joining::Dual},
            {0x06AF, 0xFB92, Joining::Dual},  {0x0644, 0xFEDD, Joining::Dual},
            {0x0645, 0xFEE1, Joining::Dual},  {0x0646, 0xFEE5, Joining::Dual},
            {0x0648, 0xFEED, Joining::Right}, {0x0647, 0xFEE9, Joining::Dual},
            {0x06CC, 0xFBFC, Joining::Dual},  {0x0626, 0xFE89, Joining::Dual},
            {0xFEFB, 0xFEFB, Joining::Right},
        };
        for (const auto& l : letters) AddLetter(l.c, l.isolated, l.joining);
        AddUnjoined(0x0621, 0x0621, true);  // hamza joins nothing
        // ASCII digits become Persian ones, '7' giving 0x06F7, whatever the text's direction. They
        // are marked left to right so that a number keeps its digit order inside right-to-left
        // text.
        for (char32_t d = 0; d < 10; ++d) AddUnjoined(U'0' + d, static_cast<char16_t>(0x06F0 + d), false);
        AddUnjoined(0x060C, 0x060C, true);  // Arabic comma
        AddUnjoined(0x061B, 0x061B, true);  // Arabic semicolon
    }
};

const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

bool IsNeutral(char32_t c) {
    switch (c) {
        case 0x0020:
        case 0x002E:
        case 0x003A:
        case 0x003B:
        case 0x0027:
        case 0x0022:
        case 0x002B:
        case 0x002D:
        case 0x002A:
        case 0x002F:
        case 0x005C:
        case 0x000A:
            return true;
        default:
            return false;
    }
}

// The mirrored partner of a bracket-like character, or 0.
char32_t SwappedPartner(char32_t c) {
    switch (c) {
        case U'(':
            return U')';
        case U')':
            return U'(';
        case U'[':
            return U']';
        case U']':
            return U'[';
        case U'{':
            return U'}';
        case U'}':
            return U'{';
        case U'<':
            return U'>';
        case U'>':
            return U'<';
        case 0x00AB:
            return 0x00BB;
        case 0x00BB:
            return 0x00AB;
        default:
            return 0;
    }
}

bool IsRightToLeftOrdered(char32_t c, bool textRightToLeft) {
    // Brackets come first because they have no direction of their own and follow the text. A
    // character that is neither a bracket nor in the table counts as left to right.
    if (SwappedPartner(c) != 0) return textRightToLeft;
    if (const CharacterInfo* info = PersianTextUI::Info(c)) return info->rightToLeftOrdering;
    return false;
}

// A run with a direction takes in spaces and neutrals and stops at the opposite direction; a run
// of spaces takes only spaces; a neutral run accepts whatever comes next.
bool CompatibleForRun(CharType run, CharType c) {
    if (run == CharType::Space) return c == CharType::Space;
    return c == CharType::Neutral || c == CharType::Space || c == run || run == CharType::Neutral;
}

// Stricter than the run rule: a space always ends a token, so words and the gaps between them
// become separate tokens, while neutrals stay attached to their word.
bool CompatibleForToken(CharType token, CharType c) {
    if (token == c) return true;
    if (token == CharType::Neutral) return c != CharType::Space;
    return token != CharType::Space && c == CharType::Neutral;
}

struct Range {
    std::size_t begin;
    std::size_t end;
    bool rightToLeft;
};

// Cuts the next run from `scan` and advances `scan`; the run's own direction is in the result.
Range NextRun(std::u32string_view text, std::size_t& scan, bool textRightToLeft) {
    const std::size_t begin = scan;
    CharType runType = PersianTextUI::GetCharType(text[scan], textRightToLeft);
    std::size_t end = scan;
    while (end < text.size()) {
        const CharType c = PersianTextUI::GetCharType(text[end], textRightToLeft);
        if (!CompatibleForRun(runType, c)) break;
        // Leading punctuation joins what follows: the first character with a direction settles the
        // type of the run.
        if (runType == CharType::Neutral && (c == CharType::LTR || c == CharType::RTL)) runType = c;
        ++end;
    }
    const auto typeAt = [&](std::size_t i) { return PersianTextUI::GetCharType(text[i], textRightToLeft); };
    // Trailing neutrals go first, then spaces, and what is cut off is scanned again as runs that
    // follow the text's direction. "abc ." shrinks to "abc", but "abc. " only to "abc.", because
    // its last character is a space and the first loop stops at once. At least one character
    // stays, so the scan moves forward.
    if (runType == CharType::LTR || runType == CharType::RTL) {
        while (end > begin + 1 && typeAt(end - 1) == CharType::Neutral) --end;
        while (end > begin + 1 && typeAt(end - 1) == CharType::Space) --end;
    } else if (runType == CharType::Neutral) {
        while (end > begin + 1 && typeAt(end - 1) == CharType::Space) --end;
    }
    scan = end;
    bool rightToLeft = textRightToLeft;
    if (runType == CharType::RTL) rightToLeft = true;
    if (runType == CharType::LTR) rightToLeft = false;
    return {begin, end, rightToLeft};
}

// Cuts the next token of a run; its result direction is "right to left" exactly for RTL tokens.
Range NextToken(std::u32string_view run, std::size_t& scan, bool textRightToLeft) {
    const std::size_t begin = scan;
    CharType tokenType = PersianTextUI::GetCharType(run[scan], textRightToLeft);
    std::size_t end = scan;
    while (end < run.size()) {
        const CharType c = PersianTextUI::GetCharType(run[end], textRightToLeft);
        if (end > begin && !CompatibleForToken(tokenType, c)) break;
        if (tokenType == CharType::Neutral && (c == CharType::LTR || c == CharType::RTL)) tokenType = c;
        ++end;
    }
    // A token of punctuation alone takes the direction passed in, which for ShapeRun is that of
    // the run and not of the whole text.
    if (tokenType == CharType::Neutral) tokenType = textRightToLeft ? CharType::RTL : CharType::LTR;
    scan = end;
    return {begin, end, tokenType == CharType::RTL};
}

// The neighbours are the characters as typed, not the glyphs chosen for them. A null entry, as for
// punctuation or the sentinel, joins nothing.
char32_t GetGlyph(char32_t c, char32_t previous, char32_t next, bool rightToLeft) {
    if (const CharacterInfo* info = PersianTextUI::Info(c)) {
        const CharacterInfo* p = PersianTextUI::Info(previous);
        const CharacterInfo* n = PersianTextUI::Info(next);
        const bool previousJoins = p != nullptr && p->joinsNext;
        const bool nextJoins = n != nullptr && n->joinsPrevious;
        if (previousJoins && nextJoins) return info->medial;
        if (previousJoins) return info->final;
        if (nextJoins) return info->initial;
        return info->isolated;
    }
    // Reversing the token would leave brackets facing outwards, so each is swapped for its
    // partner: "(" and ")" around a word are exchanged here and land the right way round after the
    // reversal.
    if (rightToLeft) {
        if (char32_t partner = SwappedPartner(c)) return partner;
    }
    return c;
}

void ShapeToken(std::u32string_view token, bool rightToLeft, std::u32string& scratch, std::u32string& out) {
    scratch.clear();
    const auto at = [&](std::ptrdiff_t i) -> char32_t {
        return i < 0 || i >= static_cast<std::ptrdiff_t>(token.size()) ? kSentinel
                                                                       : token[static_cast<std::size_t>(i)];
    };
    const auto size = static_cast<std::ptrdiff_t>(token.size());
    for (std::ptrdiff_t i = 0; i < size; ++i) {
        // Both letters become one glyph, so the right neighbour is two places on and the extra
        // step skips the alef. In seen, lam, alef, meem the pair becomes 0xFEFC, joined to the
        // seen; the meem then sees alef before it, which does not join onwards, and stays
        // isolated.
        if (token[static_cast<std::size_t>(i)] == kLam && at(i + 1) == kAlef) {
            scratch.push_back(GetGlyph(kLamAlef, at(i - 1), at(i + 2), rightToLeft));
            ++i;
            continue;
        }
        scratch.push_back(GetGlyph(token[static_cast<std::size_t>(i)], at(i - 1), at(i + 1), rightToLeft));
    }
    if (rightToLeft) {
        out.append(scratch.rbegin(), scratch.rend());
    } else {
        out.append(scratch);
    }
}

void ShapeRun(std::u32string_view run, bool rightToLeft, std::u32string& scratch, std::u32string& out) {
    // Tokens of one run are few; collect their bounds so they can be emitted in either order.
    Range stackTokens[16];
    std::vector<Range> heapTokens;
    std::size_t count = 0;
    for (std::size_t scan = 0; scan < run.size();) {
        Range r = NextToken(run, scan, rightToLeft);
        if (count < 16) {
            stackTokens[count] = r;
        } else {
            // The seventeenth token moves the first sixteen to the heap, so that one array holds
            // them all in order. The pointer is taken after the loop because push_back may move
            // the storage.
            if (count == 16) heapTokens.assign(stackTokens, stackTokens + 16);
            heapTokens.push_back(r);
        }
        ++count;
    }
    const Range* tokens = count <= 16 ? stackTokens : heapTokens.data();
    for (std::size_t k = 0; k < count; ++k) {
        const Range& t = tokens[rightToLeft ? count - 1 - k : k];
        ShapeToken(run.substr(t.begin, t.end - t.begin), t.rightToLeft, scratch, out);
    }
}

// For a right-to-left line of a word, a space and "12", the runs are the word, the space and the
// number. They are emitted last to first: the number with its digits in order, the space, then the
// word reversed.
void ShapeLine(std::u32string_view line, bool rightToLeft, std::vector<Range>& runs, std::u32string& scratch,
               std::u32string& out) {
    runs.clear();
    for (std::size_t scan = 0; scan < line.size();) runs.push_back(NextRun(line, scan, rightToLeft));
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const Range& r = runs[rightToLeft ? runs.size() - 1 - k : k];
        ShapeRun(line.substr(r.begin, r.end - r.begin), r.rightToLeft, scratch, out);
    }
}

}  // namespace

const PersianTextUI::CharacterInfo* PersianTextUI::Info(char32_t c) {
    if (c >= 0x10000) return nullptr;
    const Tables& tables = GetTables();
    const std::uint8_t i = tables.index[c];
    return i == 0 ? nullptr : &tables.entries[i - 1];
}

PersianTextUI::CharType PersianTextUI::GetCharType(char32_t c, bool textRightToLeft) {
    // Must come before the neutral test, which lists the space as well; otherwise no character
    // would have the type Space and words would not be split into tokens.
    if (c == U' ') return CharType::Space;
    if (IsNeutral(c)) return CharType::Neutral;
    return IsRightToLeftOrdered(c, textRightToLeft) ? CharType::RTL : CharType::LTR;
}

namespace {

// Working memory kept together so that repeated calls can reuse its capacity. The runs are offsets
// into the current line, not into the whole text.
struct ShapeBuffers {
    std::u32string text, out, scratch;
    std::vector<Range> runs;
};

// Shapes b.text into b.out.
void Shape(ShapeBuffers& b, bool rightToLeft) {
    // Arabic yeh has no table entry, so unless it is replaced before the cutting it would count as
    // left to right and split the word.
    for (char32_t& c : b.text) {
        if (c == kArabicYeh) c = kFarsiYeh;
    }
    b.out.clear();
    b.out.reserve(b.text.size());
    std::size_t lineStart = 0;
    // Lines are shaped one at a time so that reversing the runs does not swap the lines
    // themselves. A text ending in a line break gets a last, empty line, and the break is kept.
    for (;;) {
        const std::size_t lineEnd = b.text.find(U'\n', lineStart);
        const std::size_t stop = lineEnd == std::u32string::npos ? b.text.size() : lineEnd;
        ShapeLine(std::u32string_view(b.text).substr(lineStart, stop - lineStart), rightToLeft, b.runs,
                  b.scratch, b.out);
        if (lineEnd == std::u32string::npos) break;
        b.out.push_back(U'\n');
        lineStart = lineEnd + 1;
    }
    // Removed only now, because until then it keeps the letters on either side from joining.
    std::erase(b.out, kZeroWidthNonJoiner);
}

}  // namespace

std::u32string PersianTextUI::ShapeText(std::u32string_view input, bool rightToLeft) {
    ShapeBuffers b;
    b.text.assign(input);
    Shape(b, rightToLeft);
    // The explicit move is needed: a member of a local object is not moved implicitly on return,
    // so the string would be copied.
    return std::move(b.out);
}

std::string PersianTextUI::ShapeText(std::string_view text, bool rightToLeft) {
    std::string out;
    ShapeTextInto(text, rightToLeft, out);
    return out;
}

void PersianTextUI::ShapeTextInto(std::string_view text, bool rightToLeft, std::string& out) {
    // One set of buffers per thread keeps its capacity between calls, so a label refreshed often
    // seldom allocates, and threads do not share working memory.
    thread_local ShapeBuffers b;
    Utf8::DecodeInto(text, b.text);
    Shape(b, rightToLeft);
    out.clear();
    for (char32_t cp : b.out) Utf8::Append(out, cp);
}

}  // namespace Dorvek::Localization
