#pragma once
// The playground scene's root: the parent of every car in it and the chase camera. Loaded once with the
// scene and switched on and off by Load and Unload at the start and end of each play session.

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class CarController;
class ChaseCamera;
class Node;
}  // namespace engine

namespace game {

class Player;

class Playground : public engine::Component {
  public:
    engine::Handle<engine::Node> carsParent;
    engine::Handle<engine::ChaseCamera> carCamera;

    static Playground* instance();
    // Raised inside every physics step: objects run their resets there.
    static engine::Event<>& OnFixedUpdateEvent();

    // Starts a session: the game music, the chase camera on the local car, the car at its spawn point.
    static void Load();
    // Clear, then the chase camera off.
    static void Unload();
    // The camera loses its target and every car of the playground is destroyed.
    static void Clear();
    static void ChangeCamera();
    // Puts `car` under the cars parent, at a spawn point of the local player's mission, drivable.
    static void MoveToSpawnPoint(engine::CarController& car);
    // A remote player's car: built under the cars parent, drivable.
    static bool CreateOtherCar(Player& player);
    // The local player's car controller, or nullptr.
    static engine::CarController* LocalCar();

    void OnCreate() override;
    void OnDestroy() override;
    void OnFixedUpdate() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
