/*
 * Both overloads forward to PersianTextUI::ShapeText with true, so they give the same result for
 * the same text.
 */
#include "framework/localization/Extensions.h"

#include "framework/localization/PersianTextUI.h"

namespace Dorvek::Localization {

std::string Extensions::Persian(std::string_view text) {
    return PersianTextUI::ShapeText(text, true);
}

std::string Extensions::Persian(std::string_view text, bool /*force*/) {
    return PersianTextUI::ShapeText(text, true);
}

}  // namespace Dorvek::Localization
