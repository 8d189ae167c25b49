#pragma once
// engine::Button: raises OnClick when a pointer is pressed and released over it without dragging,
// while it is interactable.

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
  public:
    Event<>& OnClick() { return onClick_; }
    void OnPointerClick(PointerEventData& data) override;
    // Raises OnClick as a click would (when interactable).
    void Press();

  private:
    Event<> onClick_;
};

}  // namespace engine
