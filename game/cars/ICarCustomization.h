#pragma once
// The seams of a built car: every part that takes paint or fittings from a customization record, and
// the wheel that spins a wheel model's tyre.

#include "game/records/CarCustomization.h"
#include "game/session/ITeleporter.h"

namespace engine {
class Node;
}

namespace game {

class ICarCustomization {
  public:
    virtual ~ICarCustomization() = default;
    // Applies what changed since the last call; a repeated record costs nothing.
    virtual void SetCostumization(const CarCustomization& customization) = 0;
};

class ICarWheel {
  public:
    virtual ~ICarWheel() = default;
    // Makes `tire` the part that spins (through a pivot at its visual centre); nullptr leaves it bare.
    virtual void SetRotaryTire(engine::Node* tire) = 0;
};

}  // namespace game
