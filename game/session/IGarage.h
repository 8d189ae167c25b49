#pragma once
// The garage showroom as the play session sees it. The garage component implements this and plugs
// itself into the session while it exists (PlaySession::SetGarage in its OnCreate, SetGarage(nullptr)
// in its OnDestroy). The garage scene lives for the whole process; Load and Unload switch it.

namespace game {

class Player;

class IGarage {
  public:
    virtual ~IGarage() = default;
    // Menu music, cameras and lights on; the profile's current car shown.
    virtual void Load() = 0;
    // Cameras and lights off.
    virtual void Unload() = 0;
    // Builds a remote player's car in the garage (its InGarage message arrived).
    virtual void CreateOtherCar(Player& player) = 0;
};

}  // namespace game
