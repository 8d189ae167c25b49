#pragma once
// What a piece of ground is made of, for the tyres' sound: placed on a static collider's node (or an
// ancestor of it). Ground without one is road.

#include "engine/scene/Component.h"

namespace engine {

struct RaycastHit;

class GroundSurface : public Component {
  public:
    enum class Kind { Road = 0, Dirt = 1, Grass = 2 };
    Kind kind = Kind::Road;

    // The surface a wheel's ray hit.
    static Kind Of(const RaycastHit& hit);

    // "surface": "Road", "Dirt" or "Grass".
    void ReadFields(const Json& fields, TemplateLinker& linker) override;
};

}  // namespace engine
