/*
 * Turns UTF-8 text into positioned glyph quads in pixels, with y up from the bottom left of the
 * extents. Decode fills the codepoint buffer, BreakLines splits it into index ranges with widths,
 * and Populate aligns those lines and places their glyphs. The two measuring methods share the
 * first two steps and stop there. Lines refer to the codepoint buffer, so they are valid until the
 * next Decode.
 */
#include "engine/ui/TextGenerator.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Appends to out without clearing it. The lead byte gives the number of continuation bytes, and
// each of those adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
void DecodeUtf8(std::string_view s, std::u32string& out) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, extra = 3;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            // Checks the length first, so a sequence cut off at the end of the string is not read
            // past.
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if (!ok) {
            // Skips just the lead byte, so decoding resumes at the next one and a valid character
            // after a broken sequence survives. E2 82 at the end of the text yields two
            // replacement characters.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += std::size_t(extra) + 1;
    }
}

// The reverse of DecodeUtf8 for one character: 0xE9 is below 0x800 and becomes C3 A9.
void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

int TextGenerationSettings::PixelSize() const {
    // Glyphs are requested at whole pixel sizes; 28 at a scale of 1.33 is 37.24 and gives 37. The
    // minimum of 1 covers tiny scales.
    return std::max(1, int(std::lround(float(fontSize) * scaleFactor)));
}

void TextGenerator::Decode(std::string_view utf8) {
    codepoints_.clear();
    DecodeUtf8(utf8, codepoints_);
}

// Uses the font stored by BreakLines, which has to be set before the first call.
float TextGenerator::Advance(char32_t c, int px) {
    return font_ ? font_->GetGlyph(c, px).advance : 0.0f;
}

void TextGenerator::BreakLines(const TextGenerationSettings& settings, bool wrap) {
    lines_.clear();
    font_ = settings.font;
    const int px = settings.PixelSize();
    const float maxWidth = settings.generationExtents.x * settings.scaleFactor;
    const std::size_t n = codepoints_.size();
    std::size_t lineStart = 0;
    // The comparison includes n, so empty text yields one empty line and a final newline adds
    // another.
    while (lineStart <= n) {
        std::size_t lineEnd = lineStart;
        while (lineEnd < n && codepoints_[lineEnd] != U'\n') ++lineEnd;
        // [lineStart, lineEnd) is one hard line; wrap it greedily at spaces.
        std::size_t start = lineStart;
        // Each pass emits one visual line. With advances of 10 and a width of 35, "aa bb" reaches
        // 40 at the first b, so the line ends before the space with width 20 and the next pass
        // starts at "bb".
        while (true) {
            float width = 0.0f;
            std::size_t i = start;
            std::size_t lastBreak = std::string::npos;
            float widthAtBreak = 0.0f;
            bool broke = false;
            while (i < lineEnd) {
                char32_t c = codepoints_[i];
                float adv = Advance(c, px);
                // Spaces never trigger a break themselves, and a word with no space before it on
                // the line runs past the edge instead of being split. The half pixel absorbs
                // rounding, so text given exactly its measured width does not wrap.
                if (wrap && c != U' ' && width + adv > maxWidth + 0.5f && lastBreak != std::string::npos) {
                    lines_.push_back({start, lastBreak, widthAtBreak});
                    // The space at the break belongs to neither line.
                    start = lastBreak + 1;
                    broke = true;
                    break;
                }
                if (c == U' ') {
                    lastBreak = i;
                    widthAtBreak = width;
                }
                width += adv;
                ++i;
            }
            if (!broke) {
                // Trailing spaces do not count towards a line's width when aligning.
                float trimmed = width;
                std::size_t e = lineEnd;
                while (e > start && codepoints_[e - 1] == U' ') trimmed -= Advance(codepoints_[--e], px);
                // The range keeps its trailing spaces; just the width leaves them out, and just
                // when wrapping.
                lines_.push_back({start, lineEnd, wrap ? trimmed : width});
                break;
            }
        }
        if (lineEnd >= n) break;
        lineStart = lineEnd + 1;
    }
}

float TextGenerator::GetPreferredWidth(std::string_view utf8, const TextGenerationSettings& settings) {
    if (!settings.font) return 0.0f;
    Decode(utf8);
    BreakLines(settings, false);
    float w = 0.0f;
    for (auto& l : lines_) w = std::max(w, l.width);
    // Rounded up, so a rectangle of this size is not a fraction too narrow.
    return std::ceil(w);
}

float TextGenerator::GetPreferredHeight(std::string_view utf8, const TextGenerationSettings& settings) {
    if (!settings.font) return 0.0f;
    Decode(utf8);
    BreakLines(settings, settings.horizontalOverflow == HorizontalWrapMode::Wrap);
    const auto& m = settings.font->Metrics(settings.PixelSize());
    const float lh = m.lineHeight * settings.lineSpacing;
    if (lines_.empty()) return 0.0f;
    // Line spacing applies between lines, not around them. Three lines at a line height of 30 with
    // ascender 22 and descender 6 need 60 + 28 = 88.
    return std::ceil(lh * float(lines_.size() - 1) + m.ascender + m.descender);
}

void TextGenerator::Populate(std::string_view utf8, const TextGenerationSettings& settings) {
    // Cleared before the font check, so a null font leaves no quads from an earlier text.
    quads_.clear();
    missing_ = 0;
    if (!settings.font) return;
    Decode(utf8);
    BreakLines(settings, settings.horizontalOverflow == HorizontalWrapMode::Wrap);
    const int px = settings.PixelSize();
    const auto& m = settings.font->Metrics(px);
    const float lh = m.lineHeight * settings.lineSpacing;
    const glm::vec2 ext = settings.generationExtents * settings.scaleFactor;
    std::size_t lineCount = lines_.size();
    if (settings.verticalOverflow == VerticalWrapMode::Truncate && lineCount > 1) {
        std::size_t fit =
            std::size_t(std::max(1.0f, std::floor((ext.y - m.ascender - m.descender) / lh + 1.0f)));
        lineCount = std::min(lineCount, fit);
    }
    const float blockHeight = lh * float(lineCount - 1) + m.ascender + m.descender;
    const int a = int(settings.textAnchor);
    // Needs the TextAnchor values to run left, center, right within the rows upper, middle, lower;
    // 5 is column 2 of row 1, the middle right.
    const int col = a % 3, row = a / 3;
    float top = ext.y;  // upper
    // Centers the block: a height of 200 and a block of 88 put the top at 144 and the bottom at
    // 56.
    if (row == 1) top = ext.y * 0.5f + blockHeight * 0.5f;
    if (row == 2) top = blockHeight;
    for (std::size_t li = 0; li < lineCount; ++li) {
        const Line& line = lines_[li];
        float x = 0.0f;
        if (col == 1) x = (ext.x - line.width) * 0.5f;
        if (col == 2) x = ext.x - line.width;
        // Line starts and baselines sit on whole pixels, which keeps the glyph images sharp.
        x = std::round(x);
        const float baseline = std::round(top - m.ascender - lh * float(li));
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Font::Glyph& g = settings.font->GetGlyph(codepoints_[i], px);
            // Counts occurrences, not distinct characters, and leaves out lines cut off by
            // truncation.
            if (g.missing) ++missing_;
            if (g.region.valid) {
                GlyphQuad q;
                // bearingY reaches from the baseline up to the glyph's top, so subtracting the
                // height gives its bottom edge.
                q.min = glm::vec2(x + float(g.bearingX), baseline + float(g.bearingY - g.height));
                q.max = q.min + glm::vec2(float(g.width), float(g.height));
                // Atlas rows run top-down; the quad's top edge samples the glyph's first row.
                q.uvMin = glm::vec2(g.region.uvMin.x, g.region.uvMax.y);
                q.uvMax = glm::vec2(g.region.uvMax.x, g.region.uvMin.y);
                quads_.push_back(q);
            }
            // Advances even without a quad, so glyphs that have no image still take up their
            // space.
            x += g.advance;
        }
    }
}

}  // namespace engine
