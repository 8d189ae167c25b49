#pragma once
// UiConditionalButton: a button whose action runs only when its condition holds (the condition may
// show its own message instead).

#include <functional>

#include "engine/core/Event.h"
#include "engine/scene/Handle.h"
#include "framework/Base.h"

namespace engine {
class Button;
}

namespace game {

class UiConditionalButton : public Dorvek::Base {
  public:
    // Uses the button on this node, else the first one below it (inactive ones too). Returns itself.
    UiConditionalButton* Setup(std::function<bool()> condition, std::function<void()> onClick);
    engine::Button* Target() const { return button_.Get(); }

  private:
    engine::Handle<engine::Button> button_;
    engine::EventToken token_ = 0;
};

}  // namespace game
