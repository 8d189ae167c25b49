#pragma once
// GameState: the base of every screen ("State_…") and popup ("Popup_…").

#include "framework/Base.h"

namespace Dorvek {

class GameState : public Base {
  public:
    // Starts the hide animation of every show/hide element in this state; returns the longest of
    // their durations in seconds (0 when there are none).
    virtual float PreClose();
    // Default: GameManager::Back(this). Popups and states override it.
    virtual void Back();
    // Renames its node to its class name.
    virtual void Reset();
};

}  // namespace Dorvek
