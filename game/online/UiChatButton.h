#pragma once
// UiChatButton: one button of the chat box: a chat line (its shaped text on the label) or a back button
// (the back image instead of the label).

#include <cstdint>
#include <functional>

#include "engine/scene/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "framework/Base.h"

namespace game {

class UiChatButton : public Dorvek::Base {
  public:
    bool Interactable() const;
    void SetInteractable(bool interactable);
    // Shows line (category, id); a click on a real line (both not 0) sends it to the other players and
    // shows it locally under our name, then runs `onClick`.
    UiChatButton& Setup(std::uint8_t category, std::uint8_t id, std::function<void()> onClick);
    UiChatButton& SetupAsBack(std::function<void()> onClick);

    engine::Button* GetButton() const { return button_.Get(); }
    engine::Text* Label() const { return label_.Get(); }

    void OnCreate() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    void SetOnClick(std::function<void()> onClick);

    engine::Handle<engine::Text> label_;
    engine::Handle<engine::Button> button_;
    engine::Handle<engine::Node> backImage_;
    engine::EventToken clickToken_ = 0;
    bool hasClick_ = false;
};

}  // namespace game
