#pragma once
// Free drive: the playing screen over the playground; leaving goes through the pause screen.

#include <functional>
#include <memory>

#include "game/session/IGameLogic.h"

namespace game {

class GameLogic_FreeDrive : public IGameLogic, public std::enable_shared_from_this<GameLogic_FreeDrive> {
  public:
    void OnStart() override;
    // Opens the pause screen; when it closes with its go-home flag, BackToMenu. `callback` is unused.
    void OnLeave(std::function<void(bool)> callback) override;
    virtual void BackToMenu();
    ~GameLogic_FreeDrive() override = default;
};

}  // namespace game
