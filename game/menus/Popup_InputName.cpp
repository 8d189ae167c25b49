/*
 * Two popups that read text fields, clean what was typed and hand it to the account. Both run
 * Refresh on each edit to enable the ok button once the cleaned text is long enough, and Submit
 * checks again before acting. In the nickname popup OnClose doubles as the permission to cancel:
 * it decides whether the cancel button shows and whether Back does anything. A nickname is sent at
 * once and the popup closes when the answer arrives; the login pair is sent after a confirmation.
 */
#include "game/menus/Popup_InputName.h"

#include "engine/assets/TemplateRefs.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "framework/GameManager.h"
#include "framework/Loading.h"
#include "framework/ui/UiShowHide.h"
#include "game/account/Account.h"
#include "game/menus/NameEntry.h"
#include "game/online/RadioLogic.h"
#include "game/session/PlayInfo.h"
#include "game/session/Player.h"
#include "game/ui/Popup_Confirm.h"

namespace game {

DORVEK_COMPONENT(Popup_InputName);
DORVEK_COMPONENT(Popup_LoginAccount);

using Dorvek::GameManager;

namespace {
// An unlinked field reads as an empty string, so callers need no null check of their own.
std::string FieldText(const engine::Handle<engine::InputField>& field) {
    const engine::InputField* f = field.Get();
    return f ? NameEntry::Clean(f->GetText()) : std::string();
}
void Enable(const engine::Handle<engine::Button>& button, bool on) {
    if (engine::Button* b = button.Get()) b->SetInteractable(on);
}
void ShowMessage(const char* key) {
    if (auto* popup = GameManager::OpenPopup<Popup_Confirm>()) popup->SetupByKey(key, true, false, nullptr);
}
}  // namespace

// May run before or after OnStart: both set the cancel button's visibility from OnClose, so the
// order does not matter.
Popup_InputName* Popup_InputName::Setup(std::function<void()> onClose) {
    OnClose = std::move(onClose);
    if (engine::Button* b = cancelButton.Get()) b->GetNode().SetActive(static_cast<bool>(OnClose));
    return this;
}

void Popup_InputName::OnStart() {
    Dorvek::UiShowHide::ShowAll(GetNode());
    if (engine::InputField* f = inputField.Get()) {
        // The prefilled name raises no change event; the Refresh at the end of this method judges
        // it instead.
        f->SetTextWithoutNotify(Account::Nickname());
        Subscribe(f->OnValueChanged(), [this](const std::string&) { Refresh(); });
    }
    if (engine::Button* b = cancelButton.Get()) {
        b->GetNode().SetActive(static_cast<bool>(OnClose));
        Subscribe(b->OnClick(), [this] { CloseAndNotify(); });
    }
    if (engine::Button* b = okButton.Get()) Subscribe(b->OnClick(), [this] { Submit(); });
    Refresh();
}

void Popup_InputName::Refresh() {
    Enable(okButton, NameEntry::Length(FieldText(inputField)) >= NameEntry::kMinNickname);
}

void Popup_InputName::Submit() {
    // Ignores further taps while a name is on its way. The flag is not cleared again, because the
    // answer closes the popup.
    if (sending_) return;
    const std::string name = FieldText(inputField);
    if (!NameEntry::IsAcceptableNickname(name)) {
        ShowMessage("profile_wrong_name");
        return;
    }
    sending_ = true;
    Dorvek::Loading::Show(1);
    // The answer can arrive after the popup is gone, so the callback holds a handle, and it hides
    // the loading screen either way.
    auto self = engine::HandleOf(this);
    auto send = sendNickname ? sendNickname : Account::SetNickname;
    send(name, [self] {
        Dorvek::Loading::Hide();
        if (Popup_InputName* popup = self.Get()) popup->CloseAndNotify();
    });
    // Does not wait for the answer: the session's player takes the name as soon as the request is
    // sent, before SendMeta is called.
    if (PlayInfo::player) PlayInfo::player->meta.name = name;
    RadioLogic::SendMeta();
}

void Popup_InputName::CloseAndNotify() {
    // Copied first, because Back may destroy this popup and its OnClose member; the local copy can
    // still be called afterwards.
    std::function<void()> onClose = OnClose;
    GameManager::Back(this);
    if (onClose) onClose();
}

void Popup_InputName::Back() {
    // Without a close action the player must choose a name first.
    if (OnClose) CloseAndNotify();
}

void Popup_InputName::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "inputField", inputField);
    LinkRef(f, linker, "okButton", okButton);
    LinkRef(f, linker, "cancelButton", cancelButton);
}

void Popup_LoginAccount::OnStart() {
    Dorvek::UiShowHide::ShowAll(GetNode());
    for (auto* field : {inputUsername.Get(), inputPassword.Get()})
        if (field) Subscribe(field->OnValueChanged(), [this](const std::string&) { Refresh(); });
    if (engine::Button* b = cancelButton.Get()) Subscribe(b->OnClick(), [this] { GameManager::Back(this); });
    if (engine::Button* b = okButton.Get()) Subscribe(b->OnClick(), [this] { Submit(); });
    Refresh();
}

void Popup_LoginAccount::Refresh() {
    Enable(okButton, NameEntry::Length(FieldText(inputUsername)) >= NameEntry::kMinUsername &&
                         NameEntry::Length(FieldText(inputPassword)) >= NameEntry::kMinPassword);
}

void Popup_LoginAccount::Submit() {
    const std::string username = NameEntry::Lower(FieldText(inputUsername));
    const std::string password = NameEntry::Lower(FieldText(inputPassword));
    // Repeats Refresh's length test, since Submit is public and can be called without the button.
    if (NameEntry::Length(username) < NameEntry::kMinUsername ||
        NameEntry::Length(password) < NameEntry::kMinPassword)
        return;
    // The confirmation captures copies of both strings, so its answer does not depend on this
    // popup or its fields still existing.
    if (auto* popup = GameManager::OpenPopup<Popup_Confirm>())
        popup->SetupByKey("are_you_sure", true, true, [username, password](bool ok) {
            if (ok) Account::Transfer(username, password);
        });
}

void Popup_LoginAccount::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "inputUsername", inputUsername);
    LinkRef(f, linker, "inputPassword", inputPassword);
    LinkRef(f, linker, "okButton", okButton);
    LinkRef(f, linker, "cancelButton", cancelButton);
}

}  // namespace game
