// dorvek-tool shape TEXT [--codepoints]: the display form of a Persian text, as the game draws it.

#include <cstdio>
#include <string>
#include <vector>

#include "framework/localization/PersianTextUI.h"
#include "framework/storage/Utf8.h"
#include "tools/dorvek-tool/ToolCommand.h"

namespace dorvek::tool {
namespace {

int Shape(const std::vector<std::string>& args) {
    bool codePoints = false;
    std::vector<std::string> texts;
    // The flag may stand before or after the text. Exactly one text is accepted, so a phrase with
    // spaces has to be quoted in the shell.
    for (const auto& a : args) {
        if (a == "--codepoints") {
            codePoints = true;
        } else {
            texts.push_back(a);
        }
    }
    if (texts.size() != 1) return PrintUsage("shape");
    const std::u32string shaped = Dorvek::Localization::PersianTextUI::ShapeText(
        std::u32string_view(Dorvek::Utf8::Decode(texts[0])), true);
    if (!codePoints) {
        const std::string text = Dorvek::Utf8::Encode(shaped);
        std::printf("%s\n", text.c_str());
        return 0;
    }
    std::string line;
    char buf[16];
    for (char32_t c : shaped) {
        // An empty line marks the first code point, which gets no leading space. %04X pads to at
        // least four digits: 0x41 prints as U+0041, 0x1F600 as U+1F600. Even eight digits need
        // only 12 bytes with space, prefix and terminator, so buf is large enough.
        std::snprintf(buf, sizeof(buf), "%sU+%04X", line.empty() ? "" : " ", static_cast<unsigned>(c));
        line += buf;
    }
    std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace

DORVEK_TOOL_COMMAND("shape", "TEXT [--codepoints]   shaped display form (or its code points)", Shape);

}  // namespace dorvek::tool
