#pragma once
// Popup_PrivateRoom: the private rooms' popup, opened by the games screen's VIP room button. The top
// half makes a room (a stepper for how many bots keep it company, 0..15); the bottom half enters a
// friend's room by its code. A refusal (a malformed, wrong or expired code, a full room, too many
// attempts, no link) is said under the field in Persian; success closes the popup and opens the radio
// panel, which shows the room's code.

#include "engine/scene/Handle.h"
#include "framework/GameState.h"
#include "game/online/PrivateRoom.h"

namespace engine {
class Button;
class InputField;
}  // namespace engine

namespace Dorvek::Localization {
class LocalTextUi;
}

namespace game {

class Popup_PrivateRoom : public Dorvek::GameState {
  public:
    engine::Handle<engine::InputField> codeInput;
    engine::Handle<engine::Button> joinButton, createButton, lessButton, moreButton, closeButton;
    engine::Handle<Dorvek::Localization::LocalTextUi> botsLabel, messageLabel;

    int Bots() const { return bots_; }
    void SetBots(int bots);
    void Create();
    // Joins with what the field holds.
    void Join();
    // The message of a refusal, or none.
    void Show(PrivateRoom::Result result);

    void OnStart() override;
    // "codeInput", "joinButton", "createButton", "lessButton", "moreButton", "closeButton", "botsLabel",
    // "messageLabel": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    void Finish(PrivateRoom::Result result);
    void SetBusy(bool busy);
    int bots_ = PrivateRoom::kDefaultBots;
    bool busy_ = false;
};

}  // namespace game
