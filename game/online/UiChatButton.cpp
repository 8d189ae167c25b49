/*
 * Lets one button switch between chat line and back button as often as its owner likes. Setup and
 * SetupAsBack each set both label and back image, then replace the click callback through
 * SetOnClick. References are handles, so a missing label, image or button just skips its step.
 */
#include "game/online/UiChatButton.h"

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "framework/localization/Extensions.h"
#include "game/online/RadioChatLogic.h"
#include "game/online/UiChatLog.h"
#include "game/session/PlayInfo.h"

namespace game {

DORVEK_COMPONENT(UiChatButton);

void UiChatButton::OnCreate() {
    // A button that is already linked wins over the one on this node.
    if (!button_) button_ = engine::HandleOf(GetNode().GetComponent<engine::Button>());
}

void UiChatButton::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    const std::string label = f.value("label", std::string()), button = f.value("button", std::string()),
                      back = f.value("backImage", std::string());
    // The paths are copied into the callback because the lookups run later, when the JSON may be
    // gone; the linker is held by reference and must still exist then.
    linker.Defer([=, this, &linker] {
        label_ = linker.ComponentAt<engine::Text>(label);
        if (!button.empty()) button_ = linker.ComponentAt<engine::Button>(button);
        backImage_ = linker.NodeAt(back);
    });
}

bool UiChatButton::Interactable() const {
    engine::Button* b = button_.Get();
    return b != nullptr && b->Interactable();
}

void UiChatButton::SetInteractable(bool interactable) {
    if (engine::Button* b = button_.Get()) b->SetInteractable(interactable);
}

void UiChatButton::SetOnClick(std::function<void()> onClick) {
    engine::Button* b = button_.Get();
    if (b == nullptr) return;
    // Without this, a reused button would also run its earlier actions, for example sending an old
    // line when pressed as back. The flag, not the token's value, tells whether a callback was
    // added.
    if (hasClick_) b->OnClick().Remove(clickToken_);
    clickToken_ = b->OnClick().Add(std::move(onClick));
    hasClick_ = true;
}

UiChatButton& UiChatButton::Setup(std::uint8_t category, std::uint8_t id, std::function<void()> onClick) {
    if (engine::Text* label = label_.Get()) {
        label->GetNode().SetActive(true);
        label->SetText(Dorvek::Localization::Extensions::Persian(RadioChatLogic::GetMessage(category, id)));
    }
    if (engine::Node* back = backImage_.Get()) back->SetActive(false);
    SetOnClick([category, id, onClick = std::move(onClick)] {
        // With category 3 and id 0 the click sends nothing and goes straight to onClick.
        if (category != 0 && id != 0) {
            RadioChatLogic::Send(Dorvek::Network::Target::Other, category, id);
            // Read at the click, so a name changed since Setup is the one shown.
            const std::string name = PlayInfo::player ? PlayInfo::player->meta.Name() : std::string();
            UiChatLog::ReceivedChat(name, RadioChatLogic::GetMessage(category, id));
        }
        if (onClick) onClick();
    });
    return *this;
}

UiChatButton& UiChatButton::SetupAsBack(std::function<void()> onClick) {
    if (engine::Text* label = label_.Get()) label->GetNode().SetActive(false);
    if (engine::Node* back = backImage_.Get()) back->SetActive(true);
    SetOnClick([onClick = std::move(onClick)] {
        if (onClick) onClick();
    });
    return *this;
}

}  // namespace game
