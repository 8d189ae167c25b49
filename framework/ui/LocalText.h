#pragma once
// LocalText: a component that shows a keyed (LocalKit) and optionally formatted text, shaped for
// right-to-left display. LocalTextUi drives a UI text and wraps right-to-left lines itself (the
// engine's wrapping would break shaped text in the wrong order); LocalTextMesh drives a 3D text mesh.
// Size fitting (autoWidth / autoHeight) runs once per change, at the end of the frame after it.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Handle.h"
#include "engine/ui/TextGenerator.h"
#include "framework/Base.h"

namespace engine {
class Text;
class TextMesh;
}  // namespace engine

namespace Dorvek::Localization {

// Composite formatting: "{0}", "{1}", ... replaced by the arguments ("{{" and "}}" are braces; a
// format part after ':' is ignored). A placeholder without an argument is a formatting error: it is
// logged and the text is returned unformatted.
std::string FormatText(const std::string& format, const std::vector<std::string>& args);
// The same into `out` (replaced), reusing its memory.
void FormatTextInto(const std::string& format, const std::vector<std::string>& args, std::string& out);

class LocalText : public Base {
  public:
    bool autoRtl = false;
    bool autoWidth = false;
    bool autoHeight = false;
    std::string stringKey;
    std::string textbase;
    std::optional<std::vector<std::string>> localargs;

    // Clears the arguments; shows `text` unless it is already the text.
    void SetText(const std::string& text);
    void SetFormatedText(std::vector<std::string> args);
    // Formats with one argument, `number`, reusing the argument's and the text's memory: a label that
    // counts (a countdown, a distance) changes without allocating.
    void SetFormatedNumber(long long number);
    // The text after formatting (before shaping).
    std::string FormattedText() const;
    virtual void UpdateRectSize() = 0;
    // Refreshes every LocalText of the loaded scenes (the language changed).
    static void LanguageChanged();
    // Handler for one component.
    void OnLanguageChanged();

    void OnCreate() override;
    void OnEnable() override;
    void OnDestroy() override;
    // "autoRtl", "autoWidth", "autoHeight", "stringKey", "text", "args" ([values]).
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  protected:
    // Shows the current text; the base enables the component so size fitting follows.
    virtual void Display();

  private:
    engine::Task<> FitAfterFrame();
    bool fitPending_ = false;
};

class LocalTextUi : public LocalText {
  public:
    engine::Text* displayText() const;
    void SetDisplayText(engine::Text* text);
    void UpdateRectSize() override;
    // Wraps one shaped (display-order) line to the cached settings' width. The result (and the lines)
    // live in buffers of this component that are reused: a line wrapped before allocates nothing.
    const std::string& WrapLine(std::string_view line);
    std::span<const std::string> LinesCache() const { return {linesCache_.data(), lineCount_}; }

    void OnCreate() override;
    void OnDestroy() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  protected:
    void Display() override;

  private:
    void SetTextAndWrap(const std::string& text);
    std::string formatted_, shaped_;  // reused by each Display
    engine::Handle<engine::Text> displayText_;
    engine::TextGenerationSettings settings_;
    engine::TextGenerator generator_;
    std::vector<std::string> linesCache_;
    std::size_t lineCount_ = 0;
    std::vector<std::string_view> words_;
    std::vector<float> wordWidths_;
    std::string wrapped_;
    engine::Handle<engine::RectTransform> sizeSource_;
    engine::EventToken sizeToken_ = 0;
};

class LocalTextMesh : public LocalText {
  public:
    engine::TextMesh* displayText() const;
    void SetDisplayText(engine::TextMesh* text);
    void UpdateRectSize() override {}
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  protected:
    void Display() override;

  private:
    engine::Handle<engine::TextMesh> displayText_;
};

// Alignment helpers for texts shown in either direction.
class TextEx {
  public:
    // Right to left: the left anchors (upper, middle, lower) become the matching right ones; left to
    // right: the right ones become left; centred anchors stay. Returns `text`.
    static engine::Text* FitAlignment(engine::Text* text, bool rtl);
    // The same rule for 3D text meshes.
    static engine::TextMesh* FitAlignment(engine::TextMesh* text, bool rtl);
    static engine::TextAnchor Fit(engine::TextAnchor anchor, bool rtl);
};

}  // namespace Dorvek::Localization
