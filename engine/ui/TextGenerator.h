#pragma once
// engine::TextGenerator: the text measuring and layout object. It works in pixels (canvas units times
// the settings' scale factor), lays text out left to right line by line (the renderer never reorders
// or shapes: right-to-left text arrives already shaped and in display order), wraps at spaces when
// asked, and aligns lines inside the extents. Buffers are kept between calls, so measuring and laying
// out a text of a size seen before does not allocate.

#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Font.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextGenerationSettings {
    Font* font = nullptr;
    int fontSize = 14;                  // canvas units
    float scaleFactor = 1.0f;           // pixels per canvas unit
    glm::vec2 generationExtents{0.0f};  // canvas units
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Overflow;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1.0f;
    int PixelSize() const;
};

struct GlyphQuad {
    glm::vec2 min{0.0f};  // pixels from the extents' bottom-left corner
    glm::vec2 max{0.0f};
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{0.0f};
};

class TextGenerator {
  public:
    // Width of the widest line without wrapping, pixels.
    float GetPreferredWidth(std::string_view utf8, const TextGenerationSettings& settings);
    // Height of all lines after wrapping to the extents' width (when wrapping), pixels.
    float GetPreferredHeight(std::string_view utf8, const TextGenerationSettings& settings);
    // Lays the text out into quads (see Quads()).
    void Populate(std::string_view utf8, const TextGenerationSettings& settings);
    const std::vector<GlyphQuad>& Quads() const { return quads_; }
    int LineCount() const { return int(lines_.size()); }
    // Characters whose glyph the font lacks in the last Populate.
    int MissingGlyphs() const { return missing_; }

  private:
    struct Line {
        std::size_t begin = 0, end = 0;  // code point range
        float width = 0.0f;
    };
    void Decode(std::string_view utf8);
    void BreakLines(const TextGenerationSettings& settings, bool wrap);
    float Advance(char32_t c, int px);
    Font* font_ = nullptr;
    std::u32string codepoints_;
    std::vector<Line> lines_;
    std::vector<GlyphQuad> quads_;
    int missing_ = 0;
};

// Decodes UTF-8 into code points (malformed bytes become U+FFFD), appending to `out`.
void DecodeUtf8(std::string_view utf8, std::u32string& out);
void AppendUtf8(char32_t c, std::string& out);

}  // namespace engine
