#pragma once
// State_Main: the home screen over the garage. Its layout is the template States/State_Main; browsing,
// buying and the buttons' screens are wired as those screens arrive.

#include "framework/GameState.h"

namespace game {

class State_Main : public Dorvek::GameState {
  public:
    // Plays the show animation of every panel, as every screen does when it starts.
    void OnStart() override;
};

}  // namespace game
