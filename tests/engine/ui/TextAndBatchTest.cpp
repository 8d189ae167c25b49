/*
 * Checks text measuring, line wrapping, alignment and the batching of a whole UI screen. The first
 * tests use TextGenerator directly with settings from a small helper, without a canvas. The others
 * put Text and Image components on the fixture's canvas and call UiSystem::Build, which fills a
 * UiBatch; ink bounds are read after that call. Expected widths are taken from the font itself, so
 * they do not depend on fixed glyph sizes.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextGenerator.h"
#include "engine/ui/UiBatch.h"

namespace {

using TextTest = dorvek::test::UiFixture;

// A width of 0 serves for measuring, as the preferred width is not limited by the extents. It
// matters only to Populate, which wraps at it.
engine::TextGenerationSettings Settings(float width, int size = 20, float scale = 1.0f) {
    engine::TextGenerationSettings s;
    s.font = engine::Font::Default();
    s.fontSize = size;
    s.scaleFactor = scale;
    s.generationExtents = {width, 200};
    s.horizontalOverflow = engine::HorizontalWrapMode::Wrap;
    return s;
}

TEST(TextGenerator, MeasuresWithTheFontsAdvancesInPixels) {
    engine::TextGenerator gen;
    auto s = Settings(0);
    engine::Font* f = engine::Font::Default();
    ASSERT_NE(f, nullptr);
    // The size 20 has to equal the default font size in Settings at scale 1, or the advances would
    // belong to other glyphs.
    const float ab = f->GetGlyph(U'a', 20).advance + f->GetGlyph(U'b', 20).advance;
    EXPECT_FLOAT_EQ(gen.GetPreferredWidth("ab", s), std::ceil(ab));
    // Twice the scale factor rasterises twice as large: the width in pixels doubles (within hinting).
    s.scaleFactor = 2.0f;
    EXPECT_NEAR(gen.GetPreferredWidth("ab", s), 2.0f * std::ceil(ab), 3.0f);
    // The widest of several lines; empty text measures nothing.
    s.scaleFactor = 1.0f;
    // The line "a" is narrower than "ab", and the empty line after the last break adds no width.
    EXPECT_FLOAT_EQ(gen.GetPreferredWidth("a\nab\n", s), std::ceil(ab));
    EXPECT_FLOAT_EQ(gen.GetPreferredWidth("", s), 0.0f);
    // Every Persian presentation form the shaper emits is in the font.
    for (char32_t c : {U'\uFEE1', U'\uFEFC', U'\uFEB3', U'\uFB8F', U'\uFBFD', U'\u06F1'})
        EXPECT_TRUE(f->HasGlyph(c));
}

TEST(TextGenerator, WrapsAtSpacesAndGivesALongWordItsOwnLine) {
    engine::TextGenerator gen;
    // Case widths are multiples of this measured word, so the expected line counts hold without
    // knowing the font's pixel sizes.
    const float word = gen.GetPreferredWidth("word", Settings(0));
    struct C {
        const char* text;
        float width;
        int lines;
    } cases[] = {
        {"word word word", word * 2.6f, 2}, {"word word word", word * 3.5f, 1},
        {"word word word", word * 0.5f, 3}, {"longlonglongword word", word * 1.5f, 2},
        {"word\n\nword", word * 10, 3},
    };
    // At 2.6 words, two words and a space fit and the third wraps. At 0.5 no word fits, yet each
    // stays whole on a line of its own, giving 3. In the last case the empty line between the two
    // breaks counts as well.
    for (const C& c : cases) {
        SCOPED_TRACE(c.text);
        gen.Populate(c.text, Settings(c.width));
        EXPECT_EQ(gen.LineCount(), c.lines);
    }
}

TEST_F(TextTest, AlignmentPutsTheInkOnTheMatchingSideOfTheRectangle) {
    engine::Node* n = Make("label", nullptr, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {600, 100});
    auto* text = n->AddComponent<engine::Text>();
    text->SetText("Dorvek");
    engine::UiBatch batch;
    // The rectangle spans x 100 to 700. The second value of each pair selects which edge of the
    // ink is compared: 0 the left with 100, 1 the centre with 400, 2 the right with 700. The
    // tolerance of 4 allows for the gap between a glyph's ink and its advance.
    for (auto [anchor, side] :
         {std::pair{engine::TextAnchor::MiddleLeft, 0}, std::pair{engine::TextAnchor::MiddleCenter, 1},
          std::pair{engine::TextAnchor::MiddleRight, 2}, std::pair{engine::TextAnchor::UpperRight, 2}}) {
        text->SetAlignment(anchor);
        // Needed after each alignment change, so that the ink bounds describe the new placement.
        engine::UiSystem::Build(batch);
        const engine::Rect ink = text->InkBounds();
        ASSERT_GT(ink.width, 0);
        const float expected[] = {100.0f, 400.0f, 700.0f};
        const float measured[] = {ink.x, ink.Center().x, ink.x + ink.width};
        EXPECT_NEAR(measured[side], expected[side], 4.0f);
        EXPECT_TRUE(engine::Rect({90, 90, 620, 120}).Contains(ink.Min()));
    }
    text->SetAlignment(engine::TextAnchor::UpperRight);
    engine::UiSystem::Build(batch);
    // The rectangle runs from y 100 to 200 with y pointing up, so a lower ink edge above 150 puts
    // all the ink in the upper half.
    EXPECT_GT(text->InkBounds().y, 150);  // upper half
    EXPECT_EQ(text->MissingGlyphs(), 0);
    text->SetText("\xE2\x98\x83\xF0\x9F\x9A\x97");  // a snowman is in the font, a car emoji is not
    EXPECT_EQ(text->MissingGlyphs(), 1);
}

TEST_F(TextTest, AScreenOfPanelsAndTextsDrawsInOneBatch) {
    for (int i = 0; i < 20; ++i) {
        // Five columns and four rows with gaps of 10, so panels do not overlap: i = 7 is column 2,
        // row 1, at (500, 170).
        engine::Node* panel = Make("panel", nullptr, {0, 0}, {0, 0}, {0, 0},
                                   {float(i % 5) * 250, float(i / 5) * 170}, {240, 160});
        auto* img = panel->AddComponent<engine::Image>();
        img->SetCornerRadius(20);
        img->SetShadow({0, -4}, 10, {0, 0, 0, 0.3f});
        engine::Node* label = Make("label", panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        label->AddComponent<engine::Text>()->SetText("Button " + std::to_string(i));
    }
    engine::UiBatch batch;
    engine::UiSystem::Build(batch);
    EXPECT_EQ(batch.DrawCalls(), 1u);
    // A quad takes six indices, so this asks for more than three quads per panel with its label,
    // 360 indices in all. It shows that the single draw call really holds the content.
    EXPECT_GT(batch.Indices().size(), 20u * 3 * 6);
    // A fully transparent group draws nothing at all.
    canvasNode_->AddComponent<engine::CanvasGroup>()->SetAlpha(0.0f);
    // Reuses the filled batch, so this also checks that Build discards what the previous call left
    // in it.
    engine::UiSystem::Build(batch);
    EXPECT_TRUE(batch.Vertices().empty());
}

}  // namespace
