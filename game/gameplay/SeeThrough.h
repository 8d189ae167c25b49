#pragma once
// Drawing a car see-through (a spawn ghost, a race ghost): each opaque material of a renderer as an
// alpha-blended copy of itself; glass and blob shadows, see-through already with shaders of their
// own, stay as they are.

#include <memory>
#include <vector>

namespace engine {
class Material;
}

namespace game {

// The see-through set for `materials` at `alpha`; `changed` (when given) tells whether any was opaque.
std::vector<std::shared_ptr<engine::Material>> SeeThroughMaterials(
    const std::vector<std::shared_ptr<engine::Material>>& materials, float alpha, bool* changed = nullptr);

}  // namespace game
