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
    // Clears every car, then the cars, the chase camera and the map off.
    virtual void Unload() = 0;
    // Puts a remote player's car in the playground (its first InPlaying message arrived): the car
    // parked in the garage moves there, or one is built.
    virtual void CreateOtherCar(Player& player) = 0;
    // True between Load and Unload: the local player is in the playground. Outside, remote drivers'
    // cars are shown parked in the garage instead.
    virtual bool Loaded() const = 0;
};

}  // namespace game
