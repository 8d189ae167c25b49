#pragma once
// How a play session starts and ends (free drive or league).

#include <functional>

namespace game {

class IGameLogic {
  public:
    virtual ~IGameLogic() = default;
    virtual void OnStart() = 0;
    virtual void OnLeave(std::function<void(bool)> callback) = 0;
};

}  // namespace game
