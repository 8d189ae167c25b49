/*
 * Turns a translation key or a literal string into displayed text: it looks up the key, fills in
 * numbered arguments, shapes the result for right-to-left languages and hands it to a UI text or a
 * 3D mesh. The setters, enabling and a language change work on textbase and localargs, then call
 * the virtual Display, which redraws from those two fields. For UI texts, Display first stores the
 * generation settings that WrapLine measures with, so wrapping depends on Display having run. It
 * ends in the base Display, which queues one delayed size fit and disables the component after it.
 */
#include "framework/ui/LocalText.h"

#include <algorithm>
#include <charconv>

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/localization/LocalKit.h"
#include "framework/localization/PersianTextUI.h"

namespace Dorvek::Localization {

// LocalText itself is absent here because it leaves UpdateRectSize pure virtual and cannot be
// instantiated.
DORVEK_COMPONENT(LocalTextUi);
DORVEK_COMPONENT(LocalTextMesh);

std::string FormatText(const std::string& format, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(format.size() + 16);
    FormatTextInto(format, args, out);
    return out;
}

void FormatTextInto(const std::string& format, const std::vector<std::string>& args, std::string& out) {
    // Cleared before the inputs are read, so `out` must not be the same string as `format` or one
    // of the arguments.
    out.clear();
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '{') {
            if (i + 1 < format.size() && format[i + 1] == '{') {
                out.push_back('{');
                ++i;
                continue;
            }
            const std::size_t close = format.find('}', i);
            if (close == std::string::npos) break;
            std::string_view inner = std::string_view(format).substr(i + 1, close - i - 1);
            // Cuts a format or alignment suffix so that just the index is left: "{0:N2}" gives
            // "0:N2" and then "0".
            if (auto colon = inner.find_first_of(":,"); colon != std::string::npos)
                inner = inner.substr(0, colon);
            std::size_t index = 0;
            // An accepted index has one to five digits, so it is at most 99999 and cannot
            // overflow. An empty "{}" is refused.
            bool digits = !inner.empty() && inner.size() < 6;
            for (char d : inner) {
                if (d < '0' || d > '9') {
                    digits = false;
                    break;
                }
                index = index * 10 + std::size_t(d - '0');
            }
            if (!digits || index >= args.size()) {
                engine::Log::Error("[LocalText] Format error in \"" + format +
                                   "\": " + std::to_string(args.size()) + " argument(s)");
                // Drops the part already built, so one bad placeholder shows the whole raw format
                // and not half a sentence.
                out = format;
                return;
            }
            out += args[index];
            // Resumes after the closing brace: for "{0} m" close is 2, and the loop's increment
            // moves on to the space at 3.
            i = close;
        } else if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
            out.push_back('}');
            ++i;
        } else {
            out.push_back(c);
        }
    }
}

// ---- LocalText -------------------------------------------------------------------------------------

void LocalText::SetText(const std::string& text) {
    localargs.reset();
    if (text == textbase) return;
    textbase = text;
    Display();
}

void LocalText::SetFormatedText(std::vector<std::string> args) {
    localargs = std::move(args);
    // textbase keeps the unformatted pattern, so later arguments can be applied to it again.
    // Without a key the current pattern stays in use.
    if (!stringKey.empty()) LocalKit::GetInto(stringKey, textbase);
    Display();
}

void LocalText::SetFormatedNumber(long long number) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits
    // and its error code needs no check.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    if (!localargs) localargs.emplace();
    // Drops extra arguments from an earlier call but keeps the first string, whose memory the
    // assign below reuses.
    localargs->resize(1);
    (*localargs)[0].assign(digits, written.ptr);
    if (!stringKey.empty()) LocalKit::GetInto(stringKey, textbase);
    Display();
}

std::string LocalText::FormattedText() const {
    // Without arguments the text is not parsed at all, so braces in it, doubled ones included, are
    // shown as written.
    if (localargs && !localargs->empty()) return FormatText(textbase, *localargs);
    return textbase;
}

void LocalText::Display() {
    SetEnabled(true);
    // Changes made while a fit is pending share that one routine instead of starting one each.
    if (!fitPending_) {
        fitPending_ = true;
        StartRoutine(FitAfterFrame());
    }
}

engine::Task<> LocalText::FitAfterFrame() {
    co_await engine::NextFrame();
    co_await engine::EndOfFrame();
    // Cleared before the resize, so that a Display triggered by the new size can queue a fit of
    // its own.
    fitPending_ = false;
    UpdateRectSize();
    SetEnabled(false);
}

void LocalText::OnCreate() {
    // Each text follows the language itself, so a text created later never misses a change.
    Subscribe(LocalKit::LanguageChanged(), [this] { OnLanguageChanged(); });
}

void LocalText::OnEnable() {
    if (!stringKey.empty()) LocalKit::GetInto(stringKey, textbase);
    Display();
}

void LocalText::OnDestroy() {}

void LocalText::OnLanguageChanged() {
    if (stringKey.empty()) return;
    if (localargs) {
        // The parameter is taken by value, so this passes a copy; the move into localargs inside
        // the call does not touch its own source.
        SetFormatedText(*localargs);
        return;
    }
    textbase = LocalKit::Get(stringKey);
    Display();
}

void LocalText::LanguageChanged() {
    for (auto* t : engine::World::FindObjectsOfType<LocalText>(true)) t->OnLanguageChanged();
}

void LocalText::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    autoRtl = f.value("autoRtl", autoRtl);
    autoWidth = f.value("autoWidth", autoWidth);
    autoHeight = f.value("autoHeight", autoHeight);
    stringKey = f.value("stringKey", stringKey);
    textbase = f.value("text", textbase);
    if (f.contains("args") && f["args"].is_array()) {
        std::vector<std::string> args;
        // Values that are not strings are stored as their JSON text, so the number 5 becomes "5".
        for (const auto& a : f["args"]) args.push_back(a.is_string() ? a.get<std::string>() : a.dump());
        localargs = std::move(args);
    }
}

// ---- LocalTextUi -----------------------------------------------------------------------------------

engine::Text* LocalTextUi::displayText() const {
    return displayText_.Get();
}

void LocalTextUi::SetDisplayText(engine::Text* text) {
    displayText_ = engine::HandleOf(text);
}

void LocalTextUi::OnCreate() {
    // The base call makes the subscription to language changes; without it this text would not
    // follow them by itself.
    LocalText::OnCreate();
    if (!displayText()) SetDisplayText(GetNode().GetComponent<engine::Text>());
    if (auto* rt = GetNode().GetComponent<engine::RectTransform>()) {
        sizeSource_ = engine::HandleOf(rt);
        sizeToken_ = rt->OnSizeChanged().Add([this] {
            // A size change of the rectangle re-wraps the text; a disabled text is refreshed too.
            if (!IsDestroyed() && GetNode().ActiveInHierarchy()) Display();
        });
    }
}

void LocalTextUi::OnDestroy() {
    // A rectangle destroyed first took its event (and our subscription) with it.
    if (auto* rt = sizeSource_.Get(); rt && sizeToken_) rt->OnSizeChanged().Remove(sizeToken_);
}

void LocalTextUi::Display() {
    engine::Text* text = displayText();
    if (!text) return;
    engine::RectTransform* rt = text->GetRectTransform();
    settings_ = text->GetGenerationSettings(rt ? rt->LocalRect().Size() : glm::vec2(0.0f));
    // Returning here, or above for a missing text, also skips the base call at the end, so no size
    // fit is queued.
    if (!settings_.font) return;
    if (localargs && !localargs->empty())
        FormatTextInto(textbase, *localargs, formatted_);
    else
        formatted_.assign(textbase);
    SetTextAndWrap(formatted_);
    LocalText::Display();
}

void LocalTextUi::SetTextAndWrap(const std::string& formatted) {
    engine::Text* display = displayText();
    if (formatted.empty()) {
        display->SetText(formatted);
        return;
    }
    const bool rtl = LocalKit::IsRtl();
    if (autoRtl) TextEx::FitAlignment(display, rtl);
    // shaped_ has to be complete before wrapping starts: Display passes formatted_ as `formatted`,
    // and that same buffer is overwritten with the wrapped lines below.
    if (rtl)
        PersianTextUI::ShapeTextInto(formatted, true, shaped_);
    else
        shaped_.assign(formatted);
    const std::string& text = shaped_;
    if (display->HorizontalOverflow() == engine::HorizontalWrapMode::Wrap && rtl) {
        engine::RectTransform* rt = display->GetRectTransform();
        // Without a positive width there is nothing to wrap against, so the shaped text is shown
        // unwrapped until a later Display.
        if (!rt || rt->LocalRect().width <= 0.0f) {
            display->SetText(text);
            return;
        }
        std::string& out = formatted_;  // read already; its memory serves the wrapped text
        out.clear();
        std::size_t start = 0;
        // Wraps the stretch between explicit line breaks separately and puts the breaks back. An
        // empty stretch yields an empty line, so "a\n\nb" keeps its blank line.
        while (true) {
            const std::size_t nl = text.find('\n', start);
            if (start > 0) out.push_back('\n');
            // WrapLine returns a reference to wrapped_, which its next call overwrites, so the
            // result is appended at once.
            out += WrapLine(std::string_view(text).substr(
                start, nl == std::string::npos ? std::string::npos : nl - start));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        display->SetText(out);
        return;
    }
    display->SetText(text);
}

const std::string& LocalTextUi::WrapLine(std::string_view line) {
    const float spaceWidth = generator_.GetPreferredWidth(" ", settings_);
    // Extents of 20 or less are replaced by 99999, which in effect turns wrapping off. With
    // extents of 200 and a scale factor of 2 the limit is 400.
    const float maxWidth =
        (settings_.generationExtents.x > 20.0f ? settings_.generationExtents.x : 99999.0f) *
        settings_.scaleFactor;
    words_.clear();
    wordWidths_.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t sp = line.find(' ', start);
        // The words are views into `line`, so its storage must stay unchanged until the lines have
        // been stored.
        words_.push_back(
            line.substr(start, sp == std::string_view::npos ? std::string_view::npos : sp - start));
        wordWidths_.push_back(generator_.GetPreferredWidth(words_.back(), settings_));
        if (sp == std::string_view::npos) break;
        start = sp + 1;
    }
    // linesCache_ never shrinks here; lineCount_ says how many of its entries belong to the
    // current result.
    lineCount_ = 0;
    // Display order: the last word is read first. A line holding the reading-order words hi..lo is,
    // in display order, words lo..hi joined by spaces.
    auto store = [this](std::size_t lo, std::size_t hi) {
        if (linesCache_.size() <= lineCount_) linesCache_.emplace_back();
        std::string& l = linesCache_[lineCount_++];
        l.clear();
        for (std::size_t k = lo; k <= hi; ++k) {
            if (k > lo) l.push_back(' ');
            l.append(words_[k]);
        }
    };
    // The split above pushes at least one word, even for an empty line, so this cannot wrap below
    // zero.
    std::size_t hi = words_.size() - 1;
    bool empty = true;
    float running = 0.0f;
    // Example with widths A 40, B 50, C 30, a space of 5 and a limit of 90: C makes 35, B makes 90
    // and still fits, A makes 135. "B C" is stored, A restarts at 45, and the result is "B C\nA".
    for (std::size_t i = words_.size(); i-- > 0;) {
        running += spaceWidth + wordWidths_[i];
        // The `empty` test stops a too wide first word from storing a blank line before it. A word
        // wider than the limit gets a line to itself.
        if (running > maxWidth && !empty) {
            store(i + 1, hi);
            hi = i;
            running = spaceWidth + wordWidths_[i];  // the same word starts the next line
        }
        empty = false;
    }
    if (!empty) store(0, hi);
    wrapped_.clear();
    for (std::size_t i = 0; i < lineCount_; ++i) {
        if (i) wrapped_.push_back('\n');
        wrapped_.append(linesCache_[i]);
    }
    return wrapped_;
}

void LocalTextUi::UpdateRectSize() {
    engine::Text* text = displayText();
    auto* own = GetNode().GetComponent<engine::RectTransform>();
    if (!text || !own) return;
    engine::RectTransform* trt = text->GetRectTransform();
    if (!trt) return;
    // Both sizes are read before either axis is changed, so the width update does not disturb the
    // height calculation.
    const glm::vec2 ownSize = own->LocalRect().Size(), textSize = trt->LocalRect().Size();
    if (autoWidth) {
        // The spread is the share of the parent's width the text stretches with. With own 300,
        // text 260, spread 1 and preferred 200, the result is 200 + 40 = 240, which keeps the
        // margin; with spread 0 it is just 200.
        const float spread = trt->AnchorMax().x - trt->AnchorMin().x;
        own->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal,
                                       text->PreferredWidth() + (ownSize.x - textSize.x) * spread);
    }
    if (autoHeight) {
        const float spread = trt->AnchorMax().y - trt->AnchorMin().y;
        own->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical,
                                       text->PreferredHeight() + (ownSize.y - textSize.y) * spread);
    }
}

void LocalTextUi::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LocalText::ReadFields(f, linker);
    if (f.contains("displayText") && f["displayText"].is_string()) {
        std::string path = f["displayText"].get<std::string>();
        // The path is captured by copy because the local string is gone when the deferred call
        // runs; the linker and this component must still exist then.
        linker.Defer([this, path, &linker] { SetDisplayText(linker.FindComponent<engine::Text>(path)); });
    }
}

// ---- LocalTextMesh ---------------------------------------------------------------------------------

engine::TextMesh* LocalTextMesh::displayText() const {
    if (engine::TextMesh* text = displayText_.Get()) return text;
    // The fallback is looked up on each call and not stored, so an explicitly set mesh takes over
    // as soon as there is one.
    return GetNode().GetComponent<engine::TextMesh>();
}

void LocalTextMesh::SetDisplayText(engine::TextMesh* text) {
    displayText_ = engine::HandleOf(text);
}

void LocalTextMesh::Display() {
    // Unlike the UI variant, this does not call the base Display: a mesh has no rectangle to fit,
    // and its UpdateRectSize is empty.
    engine::TextMesh* mesh = displayText();
    if (!mesh) return;
    const bool rtl = LocalKit::IsRtl();
    if (autoRtl) TextEx::FitAlignment(mesh, rtl);
    std::string text = FormattedText();
    // Shaping comes after formatting so that the inserted arguments are shaped together with the
    // text around them.
    if (rtl) text = PersianTextUI::ShapeText(text, true);
    mesh->text = text;
}

void LocalTextMesh::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LocalText::ReadFields(f, linker);
    if (f.contains("displayText") && f["displayText"].is_string()) {
        std::string path = f["displayText"].get<std::string>();
        linker.Defer([this, path, &linker] { SetDisplayText(linker.FindComponent<engine::TextMesh>(path)); });
    }
}

// ---- TextEx ----------------------------------------------------------------------------------------

engine::TextAnchor TextEx::Fit(engine::TextAnchor a, bool rtl) {
    using A = engine::TextAnchor;
    // Applying the same direction twice changes nothing, so each Display may call this. The
    // authored side is not remembered: a right anchor also turns left for left-to-right text.
    if (rtl) {
        if (a == A::UpperLeft) return A::UpperRight;
        if (a == A::MiddleLeft) return A::MiddleRight;
        if (a == A::LowerLeft) return A::LowerRight;
    } else {
        if (a == A::UpperRight) return A::UpperLeft;
        if (a == A::MiddleRight) return A::MiddleLeft;
        if (a == A::LowerRight) return A::LowerLeft;
    }
    return a;
}

engine::Text* TextEx::FitAlignment(engine::Text* text, bool rtl) {
    if (text) text->SetAlignment(Fit(text->Alignment(), rtl));
    return text;
}

engine::TextMesh* TextEx::FitAlignment(engine::TextMesh* text, bool rtl) {
    if (!text) return text;
    using M = engine::TextMesh::Alignment;
    // The two tests need opposite values of rtl, so an alignment switched by the first is not
    // switched back by the second.
    if (rtl && text->alignment == M::Left) text->alignment = M::Right;
    if (!rtl && text->alignment == M::Right) text->alignment = M::Left;
    return text;
}

}  // namespace Dorvek::Localization
