#pragma once
// UiChatBox: the chat log inside the radio panel, with its buttons. At the category level button 0
// closes the panel and buttons 1.. open the categories whose title exists; at the line level button 0
// goes back and buttons 1.. send the lines that exist (and close the panel). Missing keys hide their
// buttons. The box keeps its entries (no 5-second drop).

#include <cstdint>
#include <vector>

#include "engine/scene/Handle.h"
#include "game/online/UiChatLog.h"

namespace game {

class UiChatButton;

class UiChatBox : public UiChatLog {
  public:
    std::uint8_t CurrentCategory() const { return currentCategory_; }
    void UpdateButtons();
    const std::vector<engine::Handle<UiChatButton>>& Buttons() const { return buttons_; }

    void OnStart() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  protected:
    void OnChatAdded(engine::Node& entry) override;

  private:
    std::vector<engine::Handle<UiChatButton>> buttons_;
    std::uint8_t currentCategory_ = 0;
};

}  // namespace game
