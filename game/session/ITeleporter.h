#pragma once
// Something a teleport zone can send back: a car to its last recorded position, a ball to its start.

namespace game {

class ITeleporter {
  public:
    virtual ~ITeleporter() = default;
    virtual void Teleport() = 0;
};

}  // namespace game
