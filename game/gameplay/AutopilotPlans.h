#pragma once
// The drives the autopilot knows in the playground: a road's checkpoints in order, a straight drive to a
// point, and the mission tasks that need more than a path (pushing the ball into the goal, riding a
// basket piston, knocking the pins, collecting a coin, drifting, jumping, a speed run). Each task runs
// as a routine on the car and ends when its statistic moves or its time is up.

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "game/gameplay/Autopilot.h"
#include "game/records/MissionType.h"

namespace engine {
class CarController;
}

namespace game {

struct AutopilotPlans {
    // How to drive each road: the loop wants full throttle, the trail a gentler pace.
    static Autopilot::Options RoadOptions(MissionType road);
    // The autopilot of `car`, added when it has none.
    static Autopilot& On(engine::CarController& car);
    // Drives the road named `name` ("Offroad") from where the car is; false (logged) for an unknown road.
    static bool Road(engine::CarController& car, const std::string& name);
    static void DriveTo(engine::CarController& car, const glm::vec3& target);
    // Starts a mission task by name: "ball", "basket", "bowling", "coin", "drift", "jump", "speed";
    // `station` is the task's AutopilotTask::station.
    static bool Task(engine::CarController& car, const std::string& name, int station = 0);
    // Where in `goal` to shoot the ball at `ball`, struck `secondsToBall` from now: its middle, or
    // past its keeper (the bots shoot with it too).
    static glm::vec3 ShotTarget(const glm::vec3& ball, const glm::vec3& goal, float secondsToBall);
};

// Runs one mission task on its car (see AutopilotPlans::Task).
class AutopilotTask : public engine::Component {
  public:
    std::string task;
    // Which basket launcher the basket task uses (wrapped to those there are), so several cars driven
    // here can share the launchers.
    int station = 0;
    bool Done() const { return done_; }
    void Begin(const std::string& name);
    void OnDestroy() override;

  private:
    engine::Task<> Ball();
    engine::Task<> Basket();
    engine::Task<> Bowling();
    engine::Task<> Coin();
    engine::Task<> Drift();
    engine::Task<> Jump();
    engine::Task<> Speed();
    engine::Task<> Until(Autopilot& pilot, double seconds);
    // The ball task's drive: round behind the ball `b` and through it to `target`.
    static std::vector<glm::vec3> ShotPath(const glm::vec3& car, const glm::vec3& b, const glm::vec3& target);
    engine::CarController* Car() const;
    Autopilot& Pilot() const;
    bool done_ = false;
    engine::RoutineId routine_ = 0;
};

}  // namespace game
