/*
 * Keeps an edited string in text_ and mirrors it into a text display, a placeholder and a caret.
 * OnUpdate filters the frame's typed characters into a copy and commits it through SetText, which
 * redraws and raises the change event; OnLateUpdate then places the caret against the resulting
 * text. Focus is held by UiSystem: the activate and deactivate methods only request a change
 * there, while OnFocusGained and OnFocusLost flip focused_, which gates typing and the blink.
 */
#include "engine/ui/InputField.h"

#include <cmath>

#include "engine/assets/Template.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace engine {

DORVEK_COMPONENT(InputField);

namespace {

// Counts every byte that is not a UTF-8 continuation byte (binary 10xxxxxx), so a two-byte "é"
// counts as one.
std::size_t CodePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Pops continuation bytes until the lead byte has gone too, so a multi-byte character is never
// left half removed: "aé" becomes "a" after two pops.
void PopCodePoint(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

}  // namespace

Text* InputField::TextComponent() const {
    return textComponent_.Get();
}

// The refresh makes a newly attached display show the current value at once.
void InputField::SetTextComponent(Text* t) {
    textComponent_ = HandleOf(t);
    Refresh();
}

Text* InputField::Placeholder() const {
    return placeholder_.Get();
}

void InputField::SetTextWithoutNotify(const std::string& value) {
    text_ = value;
    Refresh();
}

// The equality test also stops a listener that sets the same value again from looping.
void InputField::SetText(const std::string& value) {
    if (value == text_) return;
    text_ = value;
    Refresh();
    onValueChanged_.Invoke(text_, "[UI] [InputField] OnValueChanged");
}

// Raises no event, so every setter can share it. A password shows one star per code point, not per
// byte, and the placeholder is active only while the value is empty.
void InputField::Refresh() {
    if (Text* t = TextComponent()) {
        if (contentType_ == ContentType::Password)
            t->SetText(std::string(CodePoints(text_), '*'));
        else
            t->SetText(text_);
    }
    if (Text* p = Placeholder()) p->GetNode().SetActive(text_.empty());
}

// Control characters are refused in every mode, so a typed line break can't get in this way;
// OnUpdate adds one itself on Return.
bool InputField::Accept(char32_t c) const {
    if (c < 0x20) return false;
    switch (contentType_) {
        case ContentType::IntegerNumber:
            return (c >= U'0' && c <= U'9') || c == U'-';
        case ContentType::Alphanumeric:
            return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
        default:
            return true;
    }
}

void InputField::ActivateInputField() {
    if (IsInteractable()) UiSystem::SetFocus(this);
}

// The check keeps this field from clearing a focus that another control holds.
void InputField::DeactivateInputField() {
    if (UiSystem::Focused() == this) UiSystem::SetFocus(nullptr);
}

void InputField::OnFocusGained() {
    focused_ = true;
    // Restarts the blink in its visible half.
    caretTimer_ = 0.0f;
}

// The guard makes the end-edit event fire once per focus, even when both UiSystem and OnDisable
// report the loss.
void InputField::OnFocusLost() {
    if (!focused_) return;
    focused_ = false;
    if (auto caret = caret_.lock()) caret->SetActive(false);
    onEndEdit_.Invoke(text_, "[UI] [InputField] OnEndEdit");
}

void InputField::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    ActivateInputField();
}

void InputField::OnPointerClick(PointerEventData&) {
    ActivateInputField();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
    if (focused_) OnFocusLost();
}

void InputField::OnUpdate() {
    if (!focused_) return;
    bool changed = false;
    std::string value = text_;
    const std::string& typed = Input::TextTyped();
    if (!typed.empty()) {
        std::u32string cps;
        DecodeUtf8(typed, cps);
        for (char32_t c : cps) {
            if (!Accept(c)) continue;
            // Counted on the working copy, so characters added this frame count too: with a limit
            // of 5 and 4 present, typing "ab" adds only "a".
            if (characterLimit_ > 0 && CodePoints(value) >= std::size_t(characterLimit_)) break;
            AppendUtf8(c, value);
            changed = true;
        }
    }
    if (Input::GetKeyDown(Key::Backspace) && !value.empty()) {
        PopCodePoint(value);
        changed = true;
    }
    // Typing and Backspace are merged into one commit, so they raise at most one change event per
    // frame.
    if (changed) SetText(value);
    if (Input::GetKeyDown(Key::Return)) {
        if (lineType_ == LineType::MultiLine) {
            SetText(text_ + "\n");
        } else {
            DeactivateInputField();
        }
    }
}

void InputField::OnLateUpdate() {
    Selectable::OnLateUpdate();
    Text* t = TextComponent();
    if (!t) return;
    auto caret = caret_.lock();
    // The weak pointer leaves ownership to the node tree; if the caret is destroyed with its
    // parent, a new one is built here.
    if (!caret) {
        auto node = Node::Create("Caret", &t->GetNode());
        auto* rt = node->AddComponent<RectTransform>();
        rt->SetAnchors(glm::vec2(0.0f, 0.5f), glm::vec2(0.0f, 0.5f));
        rt->SetSizeDelta(glm::vec2(3.0f, float(t->FontSize()) * 1.1f));
        auto* img = node->AddComponent<Image>();
        img->SetColor(t->Color());
        img->SetRaycastTarget(false);
        node->SetActive(false);
        caret_ = node;
        caret = node;
    }
    if (!focused_) {
        if (caret->ActiveSelf()) caret->SetActive(false);
        return;
    }
    caretTimer_ += Time::UnscaledDeltaTime();
    // Visible for the first half of each second: 0.3 is on, 1.7 is off. Unscaled time is used, so
    // the blink doesn't follow the game's time scale.
    const bool on = std::fmod(caretTimer_, 1.0f) < 0.5f;
    if (caret->ActiveSelf() != on) caret->SetActive(on);
    auto* rt = caret->GetComponent<RectTransform>();
    auto* trt = t->GetRectTransform();
    if (!rt || !trt) return;
    const Rect ink = t->InkBounds();
    const Rect& tr = trt->WorldRect();
    // Turns the ink's right edge from world to local units, plus a gap of 2. With ink from 110 to
    // 190, a rectangle starting at 100 and scale 2, x is 90 / 2 + 2 = 47.
    float x = ink.width > 0 ? (ink.x + ink.width - tr.x) / std::max(1e-3f, trt->WorldScale().x) + 2.0f : 0.0f;
    if (ink.width <= 0) {
        // No ink to follow, so the alignment's column (0 left, 1 middle, 2 right) decides where
        // the caret waits.
        const int col = int(t->Alignment()) % 3;
        x = col == 0 ? 0.0f : (col == 1 ? trt->LocalRect().width * 0.5f : trt->LocalRect().width);
    }
    rt->SetAnchoredPosition(glm::vec2(x, 0.0f));
}

void InputField::ReadFields(const Json& f, TemplateLinker& linker) {
    Selectable::ReadFields(f, linker);
    if (f.contains("text") && f["text"].is_string()) text_ = f["text"].get<std::string>();
    characterLimit_ = f.value("characterLimit", characterLimit_);
    const std::string ct = f.value("contentType", std::string());
    if (ct == "IntegerNumber") contentType_ = ContentType::IntegerNumber;
    if (ct == "Alphanumeric") contentType_ = ContentType::Alphanumeric;
    if (ct == "Password") contentType_ = ContentType::Password;
    if (f.value("lineType", std::string()) == "MultiLine") lineType_ = LineType::MultiLine;
    std::string textPath = f.value("textComponent", std::string());
    std::string placeholderPath = f.value("placeholder", std::string());
    // The paths are captured by value but the linker by reference, so this must run while the
    // linker is alive. Its Refresh is what first shows the text read above.
    linker.Defer([this, textPath, placeholderPath, &linker] {
        if (!textPath.empty())
            if (auto* t = linker.FindComponent<Text>(textPath)) textComponent_ = HandleOf(t);
        if (!placeholderPath.empty())
            if (auto* p = linker.FindComponent<Text>(placeholderPath)) placeholder_ = HandleOf(p);
        Refresh();
    });
}

}  // namespace engine
