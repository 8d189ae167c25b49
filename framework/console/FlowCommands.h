#pragma once
// The screen-moving script commands' one seam to the game. `state NAME` opens a state over what is on
// screen, but for some states that is not enough: the game's main menu ends a play session, which
// the framework knows nothing of. The game installs `LeaveFor` to take the player there itself.

#include <functional>
#include <string>

namespace Dorvek {

class FlowCommands {
  public:
    // Asked first by `state NAME` with NAME: true when it went there itself; false (or empty) lets the
    // state open over the current screens.
    static std::function<bool(const std::string& state)>& LeaveFor();
};

}  // namespace Dorvek
