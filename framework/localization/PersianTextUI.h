#pragma once
// PersianTextUI: turns a logical Persian text (reading order, base letters) into what a renderer that
// draws strictly left to right must be given: contextual presentation forms (with the lam-alef
// ligature), Persian digits, mirrored brackets swapped, and the line reordered into display order with
// embedded left-to-right pieces (Latin words, numbers) kept in their own order.
//
// Pure functions over tables built once; safe on any input (malformed UTF-8 shows as U+FFFD).

#include <cstdint>
#include <string>
#include <string_view>

namespace Dorvek::Localization {

class PersianTextUI {
  public:
    enum class CharType : std::uint8_t { LTR = 0, RTL = 1, Neutral = 2, Space = 3 };

    struct CharacterInfo {
        char16_t isolated = 0;
        char16_t initial = 0;
        char16_t medial = 0;
        char16_t final = 0;
        bool joinsNext = true;
        bool joinsPrevious = true;
        bool rightToLeftOrdering = true;
    };

    // The display-order string of `text` (UTF-8 in, UTF-8 out). Every caller passes rightToLeft true.
    static std::string ShapeText(std::string_view text, bool rightToLeft);
    // The same into `out` (replaced). The working buffers are the thread's own and kept, so shaping a
    // changing label (a distance, a countdown) allocates nothing once they and `out` are big enough.
    static void ShapeTextInto(std::string_view text, bool rightToLeft, std::string& out);
    // The same on code points.
    static std::u32string ShapeText(std::u32string_view text, bool rightToLeft);

    // The table entry of `c`, or nullptr when the character is not shaped.
    static const CharacterInfo* Info(char32_t c);
    static CharType GetCharType(char32_t c, bool textRightToLeft);
};

}  // namespace Dorvek::Localization
