#pragma once
// What the locally driven car (CanControl true, not steered from the network) records for its player
// while it drives: after every physics step the jump height, top speed, distance and drift of the
// running mission's statistics (its owner's, when the car has one), a vibration while drifting, and the
// car's reset point; on a crash into another car the attack score,
// and a vibration for every crash. Sits on the car's node beside the CarController (the factory adds it
// to every car; remote cars simply do nothing).

#include <functional>
#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class CarController;
class Node;
struct Collision;
}  // namespace engine

namespace game {

class Player;
class PlayerStats;

class LocalCarDuties : public engine::Component {
  public:
    // The reset point moves when the grounded car is further than this from it (metres).
    static constexpr float ResetPointDistance = 10.0f;
    static constexpr float JumpUpwardSpeed = 2.0f;    // m/s
    static constexpr float DistanceMinSpeed = 10.0f;  // km/h

    // The device's vibrator (milliseconds). The platform and the vibration setting install it; empty
    // means no vibration (desktop, tests).
    static std::function<void(int milliseconds)> vibrate;
    // Where the statistics go; empty means the local player's (PlayInfo::player).
    static std::function<PlayerStats*()> statsTarget;
    // The player whose car `node` belongs to, or null. Cars do not know their owners: the playground
    // ties them and installs this as its code loads (a plain pointer, so it is set before any static
    // initialiser can run).
    static inline std::shared_ptr<Player> (*ownerOf)(const engine::Node& node) = nullptr;
    static void ResetForTests();

    void OnStart() override;

  private:
    void AfterStep();
    void OnCrash(const engine::Collision& collision);
    // Where the statistics go: those of the car's owner when that is another player than the local
    // one (a bot of the bot host), else statsTarget's, else the local player's.
    PlayerStats* Stats() const;
    static void Vibrate(int milliseconds);
    engine::CarController* Car() const;
    engine::Handle<engine::Component> car_;
    bool subscribed_ = false;
};

}  // namespace game
