/*
 * Turns the popup's presses into PrivateRoom requests and shows how they end. OnStart wires the
 * controls and draws the first state. Create and Join share busy_, so one request runs at a time,
 * and both end in Finish, which either shows the refusal and allows another try or moves the
 * player on to the radio panel.
 */
#include "game/online/Popup_PrivateRoom.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "framework/GameManager.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/LocalText.h"
#include "framework/ui/UiShowHide.h"
#include "game/online/UiRadioPanel.h"

namespace game {

DORVEK_COMPONENT(Popup_PrivateRoom);

using Dorvek::GameManager;

namespace {
template <typename T>
void Link(const engine::Json& f, engine::TemplateLinker& linker, const char* key, engine::Handle<T>& out) {
    // The lookup runs later, so the path is copied, while `out` and `linker` are held by reference
    // and must still exist when the deferred call runs.
    linker.Defer([path = f.value(key, std::string()), &out, &linker] { out = linker.ComponentAt<T>(path); });
}
}  // namespace

void Popup_PrivateRoom::OnStart() {
    Dorvek::UiShowHide::ShowAll(GetNode());
    if (engine::Button* b = createButton.Get()) Subscribe(b->OnClick(), [this] { Create(); });
    if (engine::Button* b = joinButton.Get()) Subscribe(b->OnClick(), [this] { Join(); });
    if (engine::Button* b = lessButton.Get()) Subscribe(b->OnClick(), [this] { SetBots(bots_ - 1); });
    if (engine::Button* b = moreButton.Get()) Subscribe(b->OnClick(), [this] { SetBots(bots_ + 1); });
    if (engine::Button* b = closeButton.Get()) Subscribe(b->OnClick(), [this] { GameManager::Back(this); });
    if (engine::InputField* f = codeInput.Get()) {
        f->SetCharacterLimit(12);
        // A new attempt clears the last refusal.
        Subscribe(f->OnValueChanged(), [this](const std::string&) { Show(PrivateRoom::Result::Ok); });
    }
    // Setting the current count again draws the label and sets the stepper buttons' state; Show
    // with Ok empties the message.
    SetBots(bots_);
    Show(PrivateRoom::Result::Ok);
}

void Popup_PrivateRoom::SetBots(int bots) {
    // Callers may pass a value one step outside the range: 0 - 1 is brought back to 0.
    bots_ = std::clamp(bots, 0, PrivateRoom::kMaxBots);
    if (auto* label = botsLabel.Get()) {
        if (bots_ == 0) {
            label->stringKey = "private_bots_none";
            label->SetText(Dorvek::Localization::LocalKit::Get("private_bots_none"));
        } else {
            // The key is cleared because the label now holds a plain number, which the "none" key
            // no longer describes.
            label->stringKey.clear();
            label->SetText(PrivateRoom::PersianNumber(bots_));
        }
    }
    if (engine::Button* b = lessButton.Get()) b->SetInteractable(bots_ > 0);
    if (engine::Button* b = moreButton.Get()) b->SetInteractable(bots_ < PrivateRoom::kMaxBots);
}

void Popup_PrivateRoom::Show(PrivateRoom::Result result) {
    auto* label = messageLabel.Get();
    if (label == nullptr) return;
    // Ok has an empty key, which blanks the label without a localization lookup.
    const std::string key = PrivateRoom::MessageKey(result);
    label->stringKey = key;
    label->SetText(key.empty() ? std::string() : Dorvek::Localization::LocalKit::Get(key));
}

// Locks only the two request buttons; the stepper, the code field and the close button keep
// working during a request.
void Popup_PrivateRoom::SetBusy(bool busy) {
    busy_ = busy;
    for (auto* b : {createButton.Get(), joinButton.Get()})
        if (b) b->SetInteractable(!busy);
}

void Popup_PrivateRoom::Create() {
    // The disabled button is not enough, since this method is public and can be called without a
    // press.
    if (busy_) return;
    // Must come before the request: when offline, PrivateRoom::Create calls back before it
    // returns, and setting busy afterwards would leave the popup locked.
    SetBusy(true);
    // The reply may arrive after the popup is gone. The handle then yields null and the result is
    // dropped, where a captured `this` would dangle.
    auto self = engine::HandleOf(this);
    PrivateRoom::Create(bots_, [self](PrivateRoom::Result r) {
        if (Popup_PrivateRoom* popup = self.Get()) popup->Finish(r);
    });
}

void Popup_PrivateRoom::Join() {
    if (busy_) return;
    const engine::InputField* f = codeInput.Get();
    SetBusy(true);
    auto self = engine::HandleOf(this);
    // The text goes out as typed, since PrivateRoom::Join does the checking. A malformed code is
    // refused within this call, so busy must already be set here too.
    PrivateRoom::Join(f ? f->GetText() : std::string(), [self](PrivateRoom::Result r) {
        if (Popup_PrivateRoom* popup = self.Get()) popup->Finish(r);
    });
}

void Popup_PrivateRoom::Finish(PrivateRoom::Result result) {
    // Unlocked before the result is looked at, so a refusal leaves both buttons ready for another
    // try.
    SetBusy(false);
    if (result != PrivateRoom::Result::Ok) {
        Show(result);
        return;
    }
    // The code is on the radio panel from now on, large, with its copy button.
    UiRadioPanel::SetIsOpen(true);
    GameManager::Back(this);
}

void Popup_PrivateRoom::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    Link(f, linker, "codeInput", codeInput);
    Link(f, linker, "joinButton", joinButton);
    Link(f, linker, "createButton", createButton);
    Link(f, linker, "lessButton", lessButton);
    Link(f, linker, "moreButton", moreButton);
    Link(f, linker, "closeButton", closeButton);
    Link(f, linker, "botsLabel", botsLabel);
    Link(f, linker, "messageLabel", messageLabel);
}

}  // namespace game
