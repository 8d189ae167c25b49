/*
 * Looks up a pointer's current position, searching the touches by finger id unless the id is the
 * mouse's.
 */
#include "framework/input/PointerPosition.h"

#include "engine/input/Input.h"

namespace Dorvek {

std::optional<glm::vec2> PointerPosition(int pointerId) {
    if (pointerId == -1) return engine::Input::MousePosition();
    for (const engine::Touch& t : engine::Input::Touches())
        if (t.fingerId == pointerId) return t.position;
    return std::nullopt;
}

}  // namespace Dorvek
