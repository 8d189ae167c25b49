#pragma once
// engine::Text: a UI text drawn from the UI atlas with FreeType glyphs. It lays its string out left to
// right exactly as given: right-to-left text must be shaped and ordered first (the localization layer
// does this). Layout is cached until the text, the settings or the rectangle change.

#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextGenerator.h"

namespace engine {

class Text : public Graphic {
  public:
    Text();
    const std::string& GetText() const { return text_; }
    void SetText(const std::string& text);
    int FontSize() const { return fontSize_; }
    void SetFontSize(int size) { fontSize_ = size, dirty_ = true; }
    Font* GetFont() const { return font_; }
    void SetFont(Font* font) { font_ = font, dirty_ = true; }
    TextAnchor Alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a) { alignment_ = a, dirty_ = true; }
    HorizontalWrapMode HorizontalOverflow() const { return horizontalOverflow_; }
    void SetHorizontalOverflow(HorizontalWrapMode m) { horizontalOverflow_ = m, dirty_ = true; }
    VerticalWrapMode VerticalOverflow() const { return verticalOverflow_; }
    void SetVerticalOverflow(VerticalWrapMode m) { verticalOverflow_ = m, dirty_ = true; }
    float LineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float s) { lineSpacing_ = s, dirty_ = true; }
    void SetShadow(glm::vec2 offset, const glm::vec4& color) { shadowOffset_ = offset, shadowColor_ = color; }

    // The layout settings for a rectangle of `extents` canvas units, with the canvas's scale factor.
    TextGenerationSettings GetGenerationSettings(glm::vec2 extents) const;
    // Canvas units per pixel of the generator (1 / the canvas scale factor).
    float PixelsPerUnit() const;
    float PreferredWidth() override;
    float PreferredHeight() override;
    // Characters of the current text the font cannot draw (laid out at the last Emit or on demand).
    int MissingGlyphs();
    int LineCount();
    // The canvas-unit box of the drawn glyphs after the last Emit (empty: nothing drawn).
    const Rect& InkBounds() const { return ink_; }

    void Emit(UiBatch& batch, float alpha, float scale) override;
    // Graphic fields plus "text", "font", "fontSize", "alignment" (TextAnchor name), "horizontalOverflow"
    // ("Wrap"/"Overflow"), "verticalOverflow" ("Truncate"/"Overflow"), "lineSpacing", "shadow".
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

    static TextAnchor ParseAnchor(const std::string& name, TextAnchor fallback);

  private:
    void Layout(glm::vec2 extents, float scale);
    std::string text_;
    Font* font_ = nullptr;
    int fontSize_ = 28;
    TextAnchor alignment_ = TextAnchor::MiddleCenter;
    HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Overflow;
    float lineSpacing_ = 1.0f;
    glm::vec2 shadowOffset_{0.0f};
    glm::vec4 shadowColor_{0.0f};
    TextGenerator generator_;
    TextGenerator measure_;
    bool dirty_ = true;
    glm::vec2 laidExtents_{-1.0f};
    float laidScale_ = -1.0f;
    std::uint32_t laidAtlasGeneration_ = 0;
    Rect ink_{};
};

}  // namespace engine
