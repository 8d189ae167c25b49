#pragma once
// Where a UI pointer is now: the mouse for pointer -1, else the touch of that finger. Controls that
// follow a press frame by frame (joysticks, the steering wheel) read it, so every movement counts,
// not only those past the UI's drag threshold, and each finger drives its own control.

#include <glm/glm.hpp>
#include <optional>

namespace Dorvek {

// Screen pixels, origin bottom left; nullopt when that finger is no longer down.
std::optional<glm::vec2> PointerPosition(int pointerId);

}  // namespace Dorvek
