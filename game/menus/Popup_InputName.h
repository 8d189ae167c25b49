#pragma once
// Popup_InputName: the player types a nickname. Opened by the main menu for a player without one it
// cannot be cancelled; opened with a close action (by the profile tab) it can. An accepted name goes
// to the account and the room; a refused one (too short, symbols, a bad word) is explained.

#include <functional>
#include <string>

#include "engine/scene/Handle.h"
#include "framework/GameState.h"

namespace engine {
class Button;
class InputField;
}  // namespace engine

namespace game {

class Popup_InputName : public Dorvek::GameState {
  public:
    engine::Handle<engine::InputField> inputField;
    engine::Handle<engine::Button> okButton, cancelButton;
    std::function<void()> OnClose;
    // Where an accepted nickname goes: the account (tests plug in their own server answer).
    static inline std::function<void(const std::string&, std::function<void()>)> sendNickname;

    Popup_InputName* Setup(std::function<void()> onClose);
    // Checks the typed name and, when it is acceptable, saves it; else tells the player.
    void Submit();
    void Back() override;

    void OnStart() override;
    // "inputField", "okButton", "cancelButton": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    void Refresh();
    void CloseAndNotify();
    bool sending_ = false;
};

// Popup_LoginAccount: the username and password of another device's account, to move it here.
class Popup_LoginAccount : public Dorvek::GameState {
  public:
    engine::Handle<engine::InputField> inputUsername, inputPassword;
    engine::Handle<engine::Button> okButton, cancelButton;

    // Asks for confirmation, then hands the cleaned, lower-cased pair to the account transfer.
    void Submit();

    void OnStart() override;
    // "inputUsername", "inputPassword", "okButton", "cancelButton": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    void Refresh();
};

}  // namespace game
