// dorvek-tool sheet OUT.png|OUT.jpg HEIGHT COLUMNS FILE.png...: a contact sheet. Each picture is scaled to
// HEIGHT pixels high, labelled with its file name underneath, and laid out COLUMNS to a row on a dark ground;
// a missing or unreadable picture leaves a labelled gap (and is reported), so one failed shot never hides the
// others.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_easy_font.h>
#include <stb/stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/dorvek-tool/ToolCommand.h"

namespace dorvek::tool {
namespace {

constexpr int kGap = 6, kLabel = 18;
constexpr unsigned char kGround[3] = {32, 32, 32};

struct Picture {
    std::vector<unsigned char> rgb;
    int width = 0;
};

// The easy font's quads, scaled up twice, in white on the sheet.
void Label(std::vector<unsigned char>& sheet, int sheetW, int sheetH, int x, int y, const std::string& text) {
    static char buffer[60000];
    const int quads =
        stb_easy_font_print(0, 0, const_cast<char*>(text.c_str()), nullptr, buffer, sizeof buffer);
    const float* v = reinterpret_cast<const float*>(buffer);
    for (int q = 0; q < quads; ++q, v += 16) {
        const int x0 = x + int(v[0] * 1.5f), y0 = y + int(v[1] * 1.5f);
        const int x1 = x + int(v[8] * 1.5f), y1 = y + int(v[9] * 1.5f);
        for (int py = std::max(0, y0); py < std::min(sheetH, y1); ++py)
            for (int px = std::max(0, x0); px < std::min(sheetW, x1); ++px)
                for (int c = 0; c < 3; ++c)
                    sheet[(std::size_t(py) * std::size_t(sheetW) + std::size_t(px)) * 3 + std::size_t(c)] =
                        235;
    }
}

int Sheet(const std::vector<std::string>& args) {
    int height = 0, columns = 0;
    if (args.size() < 4 ||
        std::from_chars(args[1].data(), args[1].data() + args[1].size(), height).ec != std::errc() ||
        std::from_chars(args[2].data(), args[2].data() + args[2].size(), columns).ec != std::errc() ||
        height < 16 || height > 4096 || columns < 1 || columns > 64)
        return PrintUsage("sheet");
    const std::vector<std::string> files(args.begin() + 3, args.end());
    std::vector<Picture> pictures(files.size());
    int missing = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        int w = 0, h = 0, n = 0;
        unsigned char* data = stbi_load(files[i].c_str(), &w, &h, &n, 3);
        if (!data) {
            std::fprintf(stderr, "sheet: cannot read %s\n", files[i].c_str());
            ++missing;
            pictures[i].width = height * 16 / 9;
            continue;
        }
        Picture& p = pictures[i];
        p.width = std::max(1, w * height / h);
        p.rgb.resize(std::size_t(p.width) * std::size_t(height) * 3);
        stbir_resize_uint8(data, w, h, 0, p.rgb.data(), p.width, height, 0, 3);
        stbi_image_free(data);
    }
    // Each row as wide as its pictures; the sheet as wide as its widest row.
    const std::size_t rows = (files.size() + std::size_t(columns) - 1) / std::size_t(columns);
    int sheetW = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        int w = kGap;
        for (std::size_t i = r * std::size_t(columns);
             i < std::min(files.size(), (r + 1) * std::size_t(columns)); ++i)
            w += pictures[i].width + kGap;
        sheetW = std::max(sheetW, w);
    }
    const int sheetH = kGap + int(rows) * (height + kLabel + kGap);
    std::vector<unsigned char> sheet(std::size_t(sheetW) * std::size_t(sheetH) * 3);
    for (std::size_t i = 0; i < sheet.size(); ++i) sheet[i] = kGround[i % 3];
    for (std::size_t r = 0; r < rows; ++r) {
        int x = kGap;
        const int y = kGap + int(r) * (height + kLabel + kGap);
        for (std::size_t i = r * std::size_t(columns);
             i < std::min(files.size(), (r + 1) * std::size_t(columns)); ++i) {
            const Picture& p = pictures[i];
            for (int py = 0; !p.rgb.empty() && py < height; ++py)
                std::copy_n(&p.rgb[std::size_t(py) * std::size_t(p.width) * 3], std::size_t(p.width) * 3,
                            &sheet[(std::size_t(y + py) * std::size_t(sheetW) + std::size_t(x)) * 3]);
            std::string name = std::filesystem::path(files[i]).stem().string();
            if (p.rgb.empty()) name += " (missing)";
            Label(sheet, sheetW, sheetH, x + 2, y + height + 3, name);
            x += p.width + kGap;
        }
    }
    // A sheet meant for the docs is a JPEG (a tenth of the PNG's size); anything else is written as PNG.
    const std::string ext = std::filesystem::path(args[0]).extension().string();
    const bool jpeg = ext == ".jpg" || ext == ".jpeg";
    if (!(jpeg ? stbi_write_jpg(args[0].c_str(), sheetW, sheetH, 3, sheet.data(), 88)
               : stbi_write_png(args[0].c_str(), sheetW, sheetH, 3, sheet.data(), sheetW * 3))) {
        std::fprintf(stderr, "sheet: cannot write %s\n", args[0].c_str());
        return 1;
    }
    std::printf("sheet: %s, %zu pictures (%d missing)\n", args[0].c_str(), files.size(), missing);
    return missing == int(files.size()) ? 1 : 0;
}

}  // namespace

DORVEK_TOOL_COMMAND("sheet", "OUT.png HEIGHT COLUMNS FILE.png...   a labelled contact sheet of the pictures",
                    Sheet);

}  // namespace dorvek::tool
