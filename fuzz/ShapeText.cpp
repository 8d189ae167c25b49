// Fuzzes Persian shaping on arbitrary bytes: it must never crash and always give valid UTF-8 without
// zero-width non-joiners, line for line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/localization/PersianTextUI.h"
#include "framework/storage/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string shaped = Dorvek::Localization::PersianTextUI::ShapeText(input, true);
    if (!Dorvek::Utf8::IsValid(shaped)) __builtin_trap();
    if (shaped.find("\xE2\x80\x8C") != std::string::npos) __builtin_trap();
    if (std::count(shaped.begin(), shaped.end(), '\n') != std::count(input.begin(), input.end(), '\n')) {
        __builtin_trap();
    }
    const std::u32string points = Dorvek::Utf8::Decode(input);
    const std::u32string out =
        Dorvek::Localization::PersianTextUI::ShapeText(std::u32string_view(points), false);
    if (out.size() > points.size()) __builtin_trap();  // shaping only ever merges (lam-alef) or drops (ZWNJ)
    return 0;
}
