#pragma once
// SettingsProfileTab: the player's nickname and the account's username and password, the nickname
// change (free for a player without one, else 1000 money), the account transfer popup, and saving
// to the server on demand with a button that pulses while there is something unsaved.

#include "engine/core/Task.h"
#include "engine/scene/Handle.h"
#include "framework/Base.h"
#include "game/records/Price.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine
namespace Dorvek::Localization {
class LocalTextUi;
}

namespace game {

class UiUnlockButton;

class SettingsProfileTab : public Dorvek::Base {
  public:
    static constexpr int kNicknamePrice = 1000;

    engine::Handle<Dorvek::Localization::LocalTextUi> nicknameLabel;
    // Plain text: the username and password must read exactly as they are typed on the other device,
    // never with digits rewritten for right-to-left display.
    engine::Handle<engine::Text> userpassLabel;
    engine::Handle<UiUnlockButton> nicknameButton;
    engine::Handle<engine::Button> loginButton, saveButton;
    engine::Handle<engine::Image> saveButtonImage;
    Price changeNamePrice;

    // The price of a nickname change for the current account.
    static Price NicknamePrice();
    void FillTexts();
    void Save();

    void OnStart() override;
    // Fields named as the members above: paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Task<> Colour();
};

}  // namespace game
