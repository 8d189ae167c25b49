#pragma once
// The game code's shorthand for shaping a text for right-to-left display.

#include <string>
#include <string_view>

namespace Dorvek::Localization {

class Extensions {
  public:
    // PersianTextUI::ShapeText(text, true).
    static std::string Persian(std::string_view text);
    // The same; `force` is kept for callers that pass it and changes nothing.
    static std::string Persian(std::string_view text, bool force);
};

}  // namespace Dorvek::Localization
