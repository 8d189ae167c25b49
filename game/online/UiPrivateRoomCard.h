#pragma once
// UiPrivateRoomCard: the radio panel's card of the private room we sit in: its code, large and
// grouped for reading out, a button that copies it to the clipboard (a note says it did) and one that
// goes back to a public room. Hidden while we sit in a public room. UiRadioPanel puts it on itself.

#include "engine/core/Task.h"
#include "engine/scene/Handle.h"
#include "framework/Base.h"

namespace engine {
class Button;
class Node;
class Text;
}  // namespace engine

namespace game {

class UiPrivateRoomCard : public Dorvek::Base {
  public:
    static constexpr const char* kTemplate = "UI/PrivateRoomCard";
    static constexpr double kNoteSeconds = 2.0;

    engine::Handle<engine::Node> card, copiedNote;
    engine::Handle<engine::Text> codeLabel;
    engine::Handle<engine::Button> copyButton, leaveButton;

    // Shows the card with the room's code, or hides it without one.
    void Refresh();

    void OnStart() override;
    // "card", "copiedNote" (nodes), "codeLabel", "copyButton", "leaveButton": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Task<> Watch();
    void Copy();
    double noteUntil_ = 0;
};

}  // namespace game
