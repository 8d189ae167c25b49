#pragma once
// The realtime behaviour of a car that was just built: the local-car behaviour when the player's
// NetPlayer is ours, else the remote-car behaviour and a name plate. The room logic implements this
// and plugs itself into the session while it exists (PlaySession::SetCarSync).

namespace game {

class Player;

class ICarSync {
  public:
    virtual ~ICarSync() = default;
    // `player.car` is set; both behaviours are handed the player.
    virtual void AttachCarBehaviour(Player& player) = 0;
};

}  // namespace game
