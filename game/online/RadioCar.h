#pragma once
// RadioCar: the realtime behaviour every player's car carries, attached when the car is built:
// RadioCar_Mine on the local player's car (sends), RadioCar_Other on the others' (receives and
// steers the local copy). Finds the car's controller and rigid body on its node.

#include <memory>
#include <vector>

#include "engine/physics/RigidBody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/vehicle/CarController.h"
#include "game/session/Player.h"

namespace game {

class RadioCar : public engine::Component {
  public:
    // Stores the owner; a remote owner's car takes its inputs from this component instead of the
    // on-screen controls. The car's object is renamed "{name}_{index}".
    virtual void SetOwner(const PlayerPtr& owner);
    PlayerPtr Owner() const { return owner_.lock(); }
    bool OwnerIsRemote() const;

    engine::ICarController* Controller() const;
    engine::RigidBody* Body() const;
    // The live synchronisers, so tools find a player's car without knowing how it was built.
    static const std::vector<RadioCar*>& All();
    static RadioCar* Of(const Player& player);

    void OnCreate() override;
    void OnDestroy() override;

  protected:
    std::weak_ptr<Player> owner_;
    engine::Handle<engine::CarController> controller_;
    engine::Handle<engine::RigidBody> rigidBody_;
};

}  // namespace game
