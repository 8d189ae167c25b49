#pragma once
// RadioCarSync: the play session's car synchronisation (ICarSync). Every car the session builds gets
// its realtime behaviour here: RadioCar_Mine on the local player's car, RadioCar_Other and a name
// plate on each remote player's. The room logic plugs it into the session while it lives.

#include "game/session/ICarSync.h"

namespace game {

class RadioCarSync : public ICarSync {
  public:
    void AttachCarBehaviour(Player& player) override;
};

}  // namespace game
