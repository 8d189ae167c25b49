/*
 * Shows the player's name and login pair, and offers a nickname change, the account transfer popup
 * and a save on demand. The callbacks of the name popup and of the save may run after the tab has
 * closed, so the first holds a handle and the second uses nothing of the tab. The save button's
 * colour comes from a routine that polls the account.
 */
#include "game/menus/SettingsProfileTab.h"
#include "game/menus/SaveStatusColour.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/TemplateRefs.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/GameManager.h"
#include "framework/Loading.h"
#include "framework/ui/LocalText.h"
#include "game/account/Account.h"
#include "game/menus/NameEntry.h"
#include "game/menus/Popup_InputName.h"
#include "game/menus/UiUnlockButton.h"
#include "game/session/PlayInfo.h"
#include "game/session/Player.h"
#include "game/ui/Popup_Confirm.h"

namespace game {

DORVEK_COMPONENT(SettingsProfileTab);

using Dorvek::GameManager;

// Goes by length, so a stored nickname shorter than kMinNickname counts as none and the change is
// free.
Price SettingsProfileTab::NicknamePrice() {
    if (NameEntry::Length(Account::Nickname()) >= NameEntry::kMinNickname)
        return {PriceCurrency::Money, kNicknamePrice};
    return {PriceCurrency::Free, 0};
}

void SettingsProfileTab::FillTexts() {
    // Prefers the session player's meta, which the name popup updates as soon as a name is sent;
    // the account's nickname stands in when there is no player.
    const std::string name = PlayInfo::player ? PlayInfo::player->meta.Name() : Account::Nickname();
    if (auto* l = nicknameLabel.Get()) l->SetText(name);
    if (auto* l = userpassLabel.Get())
        l->SetText(Account::Username() + "\n\n" + NameEntry::ShownPassword(Account::Password()));
}

void SettingsProfileTab::OnStart() {
    FillTexts();
    changeNamePrice = NicknamePrice();
    auto self = engine::HandleOf(this);
    if (auto* b = nicknameButton.Get())
        b->Setup(changeNamePrice, "profile", "nickname", [self] {
            // Passing a close function is what makes the name popup cancellable. It runs on
            // cancelling too, where refilling the texts does no harm.
            if (auto* popup = GameManager::OpenPopup<Popup_InputName>())
                popup->Setup([self] {
                    if (SettingsProfileTab* tab = self.Get()) tab->FillTexts();
                });
        });
    if (auto* b = loginButton.Get())
        Subscribe(b->OnClick(), [] { GameManager::OpenPopup("Popup_LoginAccount"); });
    if (auto* b = saveButton.Get()) Subscribe(b->OnClick(), [this] { Save(); });
    StartRoutine(Colour());
}

void SettingsProfileTab::Save() {
    Dorvek::Loading::Show(1);
    Account::Save(
        [](bool ok) {
            // Hidden before the result is looked at, so a failed save also takes the loading
            // screen away.
            Dorvek::Loading::Hide();
            if (auto* popup = GameManager::OpenPopup<Popup_Confirm>())
                popup->SetupByKey(ok ? "save_succeed" : "save_failed", true, false, nullptr);
        },
        true);
}

// Loops for as long as the routine is kept running. The pulse of five radians a second repeats
// about every 1.26 seconds, so a step of 0.1 seconds gives some twelve colours per pulse. The wait
// runs on real time, while the colour follows game time.
engine::Task<> SettingsProfileTab::Colour() {
    for (;;) {
        if (engine::Image* image = saveButtonImage.Get()) {
            image->SetColor(SaveStatusColour(Account::IsProfileModified(), engine::Time::GameTime()));
        }
        co_await engine::WaitRealtime(0.1);
    }
}

void SettingsProfileTab::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "nicknameLabel", nicknameLabel);
    LinkRef(f, linker, "userpassLabel", userpassLabel);
    LinkRef(f, linker, "nicknameButton", nicknameButton);
    LinkRef(f, linker, "loginButton", loginButton);
    LinkRef(f, linker, "saveButton", saveButton);
    LinkRef(f, linker, "saveButtonImage", saveButtonImage);
}

}  // namespace game
