#pragma once
// The playground scene's root: the parent of every car in it, the chase camera and the map. Built once
// and switched on and off by Load and Unload at the start and end of each play session: in between the
// cars, the map and the camera are inactive and the mission payouts and fanfares (RewardLogic,
// MissionSounds) disabled, so the garage, which shares the world's origin, meets none of it; only the
// mission clock runs on. It plugs itself into the play session while it exists.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/records/MissionType.h"
#include "game/session/IPlayground.h"

namespace engine {
class CarController;
class ChaseCamera;
class Node;
}  // namespace engine

namespace game {

class Player;

class Playground : public engine::Component, public IPlayground {
  public:
    // The "Game" music's volume while playing.
    static constexpr float MusicVolume = 0.5f;
    engine::Handle<engine::Node> carsParent;
    engine::Handle<engine::ChaseCamera> carCamera;
    engine::Handle<engine::Node> map;

    static Playground* instance();
    // Raised inside every physics step: objects run their resets there.
    static engine::Event<>& OnFixedUpdateEvent();

    // Starts a session: everything on, the game music, the local player's car built (when it has
    // none), the chase camera on it, the car at its spawn point, and the running mission announced
    // again (GameMissionLogic::AnnounceCurrent).
    void Load() override;
    // Clear, everything off, and the local score of the competition left behind dropped.
    void Unload() override;
    // A remote player's car, drivable under the cars parent: the one parked in the garage moved to a
    // spawn point, else one built. Nothing while not loaded.
    void CreateOtherCar(Player& player) override;
    bool Loaded() const override { return loaded_; }
    // The camera loses its target and every car of the playground is destroyed.
    static void Clear();
    static void ChangeCamera();
    // Puts `car` under the cars parent, at a spawn point of the local player's mission, drivable.
    static void MoveToSpawnPoint(engine::CarController& car);
    // A spawn placement for `mission` clear of the playground's other cars (the start's first free
    // place, else the one with the most room), kept further from `keepAwayFrom`; false when the
    // mission has no spawn point.
    static bool FreeSpawnPlace(const engine::CarController& car, MissionType mission, glm::vec3& position,
                               glm::quat& rotation, const std::vector<glm::vec3>& keepAwayFrom = {});
    // The local player's car controller, or nullptr.
    static engine::CarController* LocalCar();

    void OnCreate() override;
    void OnDestroy() override;
    void OnFixedUpdate() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    // The cars, the chase camera, the map and the mission payouts and fanfares, on or off together.
    void SetSwitchedOn(bool on);
    bool loaded_ = false;
};

}  // namespace game
