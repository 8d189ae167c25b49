#pragma once
// engine::Font: a TrueType face through FreeType with glyphs rasterised into the UI atlas on first use,
// per pixel size: texts ask for the size they are shown at (font size times the canvas scale), so a
// glyph is drawn one texel per screen pixel. Metrics and glyphs are available headless (no GL needed).
// Persian and Arabic letters come from a companion face drawn for them, Noto Sans Arabic (Regular or
// Bold to match), when it is installed: DejaVu's dots sit less than a pixel apart at phone and small
// window sizes and run together, Noto's stay apart. Without the companion, Arabic-script glyphs below
// kUnhintedBelow pixels are rasterised unhinted, which keeps the dots as far apart as the outline has
// them (hinting snaps them onto one row).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/ui/UiAtlas.h"

namespace engine {

class Font {
  public:
    struct Glyph {
        float advance = 0.0f;  // pixels
        int bearingX = 0;      // left edge from the pen, pixels
        int bearingY = 0;      // top edge above the baseline, pixels
        int width = 0;
        int height = 0;
        AtlasRegion region;    // invalid for empty glyphs (space)
        bool missing = false;  // the face has no glyph for the character
    };
    struct SizeMetrics {
        float ascender = 0.0f;   // pixels above the baseline
        float descender = 0.0f;  // pixels below (positive)
        float lineHeight = 0.0f;
    };

    static constexpr int kUnhintedBelow = 24;
    ~Font();
    // "DejaVuSans" (the default) and "DejaVuSans-Bold" from the system's DejaVu folder, or an absolute
    // .ttf path. nullptr when the file cannot be opened (logged once).
    static Font* Get(const std::string& name);
    static Font* Default();
    const std::string& Name() const { return name_; }

    const Glyph& GetGlyph(char32_t c, int pixelSize);
    const SizeMetrics& Metrics(int pixelSize);
    bool HasGlyph(char32_t c) const;
    // Kerning between two characters at a size, pixels (0 when the face has none).
    float Kerning(char32_t left, char32_t right, int pixelSize);

  private:
    Font() = default;
    bool SelectSize(int pixelSize);
    std::string name_;
    void* face_ = nullptr;  // FT_Face
    // Loads the companion face for Persian letters on first use; nullptr when it is not installed.
    void* PersianFace();
    void* persianFace_ = nullptr;  // FT_Face
    bool persianTried_ = false;
    int persianSize_ = -1;
    int currentSize_ = -1;
    std::uint32_t atlasGeneration_ = 0;  // glyph regions belong to this atlas generation
    bool hasKerning_ = false;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    std::unordered_map<int, SizeMetrics> metrics_;
};

}  // namespace engine
