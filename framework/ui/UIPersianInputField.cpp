/*
 * Mirrors the content of an input field into a second text that shows it shaped for right-to-left
 * reading. OnCreate builds that clone from the field's own text and subscribes to value changes;
 * enabling and a check in each late update catch changes that came without an event. These paths
 * meet in OnInputTextChanged, which compares and draws through shown_, the last raw value
 * displayed.
 */
#include "framework/ui/UIPersianInputField.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/localization/PersianTextUI.h"

namespace Dorvek::Localization {

DORVEK_COMPONENT(UIPersianInputField);

engine::InputField* UIPersianInputField::inputField() const {
    return field_.Get();
}

engine::Text* UIPersianInputField::inputText() const {
    return clone_.Get();
}

void UIPersianInputField::OnCreate() {
    auto* field = GetNode().GetComponent<engine::InputField>();
    engine::Text* source = field ? field->TextComponent() : nullptr;
    engine::RectTransform* sourceRect = source ? source->GetRectTransform() : nullptr;
    if (!field || !source || !sourceRect) {
        // On this path both handles stay empty and token_ stays 0, which the other methods test
        // for, so they do nothing.
        engine::Log::Warning("Can't find objects in " + GetNode().Name());
        SetEnabled(false);
        return;
    }
    field_ = engine::HandleOf(field);
    engine::Node& sourceNode = source->GetNode();
    auto cloneNode = engine::Node::Create(sourceNode.Name() + " Persian", sourceNode.Parent());
    cloneNode->SetLayer(sourceNode.Layer());
    cloneNode->GetTransform().SetLocalScale(sourceNode.GetTransform().LocalScale());
    auto* rt = cloneNode->AddComponent<engine::RectTransform>();
    rt->SetAnchors(sourceRect->AnchorMin(), sourceRect->AnchorMax());
    rt->SetPivot(sourceRect->Pivot());
    rt->SetAnchoredPosition(sourceRect->AnchoredPosition());
    rt->SetSizeDelta(sourceRect->SizeDelta());
    auto* clone = cloneNode->AddComponent<engine::Text>();
    clone->SetFont(source->GetFont());
    clone->SetFontSize(source->FontSize());
    clone->SetAlignment(source->Alignment());
    clone->SetHorizontalOverflow(source->HorizontalOverflow());
    clone->SetVerticalOverflow(source->VerticalOverflow());
    clone->SetLineSpacing(source->LineSpacing());
    // Copied before the source is made transparent below; in the reverse order the clone would be
    // invisible too.
    clone->SetColor(source->Color());
    clone->SetRaycastTarget(false);
    clone_ = engine::HandleOf(clone);
    // The field still edits the logical text; only its own display is hidden.
    source->SetColor(glm::vec4(0.0f));
    token_ = field->OnValueChanged().Add([this](const std::string& v) { OnInputTextChanged(v); });
}

void UIPersianInputField::OnDestroy() {
    // The handler captures this component, so it must be removed while the field lives on.
    if (auto* field = inputField(); field && token_) field->OnValueChanged().Remove(token_);
}

void UIPersianInputField::OnEnable() {
    if (auto* field = inputField()) OnInputTextChanged(field->GetText());
}

void UIPersianInputField::OnLateUpdate() {
    if (auto* field = inputField(); field && field->GetText() != shown_) OnInputTextChanged(field->GetText());
}

void UIPersianInputField::OnInputTextChanged(const std::string& value) {
    engine::Text* clone = inputText();
    if (!clone) return;
    // Stores the raw value, not the trimmed one: OnLateUpdate compares it with the field's text,
    // and a trimmed copy would differ on every frame after a trailing space.
    shown_ = value;
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    // Trims by bytes, which cannot split a UTF-8 letter because multi-byte sequences contain no
    // ASCII values. For " ab " b ends at 1 and e at 3; text of spaces alone becomes empty.
    std::size_t b = 0, e = value.size();
    while (b < e && isSpace(value[b])) ++b;
    while (e > b && isSpace(value[e - 1])) --e;
    std::string text = value.substr(b, e - b);
    // Affects the displayed copy alone; the field keeps its double quotes.
    std::replace(text.begin(), text.end(), '"', '\'');
    clone->SetText(PersianTextUI::ShapeText(text, true));
}

}  // namespace Dorvek::Localization
