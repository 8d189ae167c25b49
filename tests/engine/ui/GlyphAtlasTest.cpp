// Glyphs at the pixel size they are shown: a new canvas scale makes glyphs of the new size, and an atlas
// filled by many sizes starts again without leaving any text or sprite pointing at stale regions.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/Font.h"
#include "engine/ui/UiAtlas.h"

TEST(GlyphAtlas, GlyphsFollowThePixelSizeAndSurviveARecycledAtlas) {
    engine::UiAtlas::Get().Reset();
    engine::Font* font = engine::Font::Default();
    ASSERT_NE(font, nullptr);
    const char32_t teh = 0xFE97;  // initial teh: two dots above
    const int small = font->GetGlyph(teh, 13).height, large = font->GetGlyph(teh, 26).height;
    EXPECT_GT(large, small + 4) << "each size is rasterised on its own";

    // Its two dots stay two at 13 px in the bold labels (the upgrade button's size at 600x700): some row
    // above the letter's body has two separate runs of ink.
    {
        engine::Font* bold = engine::Font::Get("DejaVuSans-Bold");
        ASSERT_NE(bold, nullptr);
        const engine::Font::Glyph& t = bold->GetGlyph(teh, 13);
        ASSERT_TRUE(t.region.valid);
        const auto& tex = engine::UiAtlas::Get().GetTexture();
        const int x0 = int(t.region.uvMin.x * float(engine::UiAtlas::kSize) + 0.5f);
        const int y0 = int(t.region.uvMin.y * float(engine::UiAtlas::kSize) + 0.5f);
        int bestRuns = 0;
        for (int row = 0; row < t.height / 2; ++row) {
            int runs = 0;
            bool in = false;
            for (int col = 0; col < t.width; ++col) {
                const bool ink = (tex.GetPixel(x0 + col, y0 + row) & 0xFFu) > 110;
                if (ink && !in) ++runs;
                in = ink;
            }
            bestRuns = std::max(bestRuns, runs);
        }
        EXPECT_EQ(bestRuns, 2) << "the dots of teh ran together";
    }

    // Fill the atlas with sizes a window resized again and again would ask for.
    const std::uint32_t generation = engine::UiAtlas::Get().Generation();
    for (int px = 20; px < 400 && engine::UiAtlas::Get().Generation() == generation; px += 3)
        for (char32_t c = U'A'; c <= U'Z'; ++c) font->GetGlyph(c, px);
    ASSERT_NE(engine::UiAtlas::Get().Generation(), generation) << "the atlas never filled";

    // After the recycle a glyph asked for again is valid in the new generation (not the stale region).
    const engine::Font::Glyph& g = font->GetGlyph(teh, 13);
    EXPECT_TRUE(g.region.valid);
    EXPECT_EQ(g.height, small);
    int x = 0, y = 0;
    EXPECT_TRUE(engine::UiAtlas::Get().Allocate(8, 8, x, y));
    EXPECT_FALSE(engine::UiAtlas::Get().Allocate(engine::UiAtlas::kSize, 8, x, y)) << "larger than the atlas";
    engine::UiAtlas::Get().Reset();
}
