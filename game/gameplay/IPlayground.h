#pragma once
// The playground as the play session sees it. The playground component implements this and plugs
// itself into the session while it exists (PlaySession::SetPlayground in its OnCreate,
// SetPlayground(nullptr) in its OnDestroy). The playground is loaded once; Load and Unload switch it
// at the start and end of each play session.

namespace game {

class Player;

class IPlayground {
  public:
    virtual ~IPlayground() = default;
    // Game music, the chase camera on the local car, the car at a spawn point.
    virtual void Load() = 0;
    // Clears the remote cars, then the chase camera off.
    virtual void Unload() = 0;
    // Puts a remote player's car in the playground (its first InPlaying message arrived): the car
    // parked in the garage moves there, or one is built.
    virtual void CreateOtherCar(Player& player) = 0;
};

}  // namespace game
