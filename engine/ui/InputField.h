#pragma once
// engine::InputField: a one-line (or multi-line) text entry. A click focuses it; while focused it takes
// the text typed (engine::Input::TextTyped, fed by SDL text input on the desktop and the soft keyboard
// on phones), Backspace deletes the last character, Return (one-line fields) or a press elsewhere ends
// the edit. Its text display shows the value (or the placeholder while empty) and a blinking caret.

#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Handle.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Text;

class InputField : public Selectable, public IPointerClickHandler {
  public:
    enum class ContentType { Standard, IntegerNumber, Alphanumeric, Password };
    enum class LineType { SingleLine, MultiLine };

    const std::string& GetText() const { return text_; }
    // Sets the value; raises OnValueChanged when it changed.
    void SetText(const std::string& value);
    // Sets the value without raising events.
    void SetTextWithoutNotify(const std::string& value);
    Text* TextComponent() const;
    void SetTextComponent(Text* t);
    Text* Placeholder() const;
    int CharacterLimit() const { return characterLimit_; }  // code points; 0 = none
    void SetCharacterLimit(int limit) { characterLimit_ = limit; }
    ContentType GetContentType() const { return contentType_; }
    void SetContentType(ContentType t) { contentType_ = t; }
    bool IsFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    Event<const std::string&>& OnValueChanged() { return onValueChanged_; }
    Event<const std::string&>& OnEndEdit() { return onEndEdit_; }

    void OnPointerClick(PointerEventData& data) override;
    void OnPointerDown(PointerEventData& data) override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnDisable() override;
    void OnFocusGained();
    void OnFocusLost();
    // Selectable fields plus "text", "textComponent", "placeholder" (paths), "characterLimit",
    // "contentType", "lineType".
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  private:
    void Refresh();
    bool Accept(char32_t c) const;
    std::string text_;
    Handle<Text> textComponent_;
    Handle<Text> placeholder_;
    int characterLimit_ = 0;
    ContentType contentType_ = ContentType::Standard;
    LineType lineType_ = LineType::SingleLine;
    bool focused_ = false;
    float caretTimer_ = 0.0f;
    Event<const std::string&> onValueChanged_;
    Event<const std::string&> onEndEdit_;
    std::weak_ptr<Node> caret_;
};

}  // namespace engine
