#pragma once
// Drives a car by itself along a list of waypoints: it steers at the next waypoint in the car's own
// frame (so it keeps working upside down in a loop), slows for the turn at the waypoint ahead, and
// backs out with the wheels turned the other way when it is stuck against something. A waypoint
// beside the car, inside the circle it turns at its speed, would be circled for ever: the car slows
// until its circle passes by the waypoint, and backs round towards one inside even its tightest
// circle. Scripts, the playability checks and the bots use it; while it drives, the playing screen
// leaves the car alone.

#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class CarController;
}

namespace game {

struct AutopilotOptions {
    float arriveRadius = 6.0f;      // metres from a waypoint that count as reached
    float maxSpeedKmh = 130.0f;     // on straights
    float cornerSpeedKmh = 45.0f;   // for a right-angle turn
    float finalSpeedKmh = 0.0f;     // at the last waypoint (0: stop there)
    bool fullThrottle = false;      // never brake for turns (loops, jumps)
    bool boost = false;             // use nitro on straights
    bool handBrakeInTurns = false;  // pull the hand brake in tight turns at speed (drifting)
};

class Autopilot : public engine::Component {
  public:
    using Options = AutopilotOptions;

    // One frame's pedal and wheel decision (pure, tested).
    struct Inputs {
        float throttle = 0.0f;
        float brake = 0.0f;
        float steer = 0.0f;
        float handBrake = 0.0f;
        float boost = 0.0f;
    };
    // The inputs for a car at `position` with rotation `rotation` going `speedKmh` towards `target`,
    // with `next` the waypoint after it (== target at the end).
    // `reachKmh` is the fastest speed at which the car's tightest turn still passes by the target
    // (ReachSpeedKmh).
    static Inputs Decide(const glm::vec3& position, const glm::quat& rotation, float speedKmh,
                         const glm::vec3& target, const glm::vec3& next, bool last, const Options& options,
                         float reachKmh = 1e9f);
    // The fastest speed (km/h, at most `maxKmh`) whose full-lock circle, `radiusAt(kmh)` metres, passes
    // within `slack` metres of `local`, a point in the car's own frame (x to the right, z ahead); 0 when
    // even the slowest circle misses it.
    static float ReachSpeedKmh(const glm::vec3& local, float slack, float maxKmh,
                               const std::function<float(float)>& radiusAt);
    // The speed (km/h) to be at when reaching `target` before turning towards `next`.
    static float CornerSpeed(const glm::vec3& from, const glm::vec3& target, const glm::vec3& next,
                             const Options& options);

    void DriveTo(const glm::vec3& target, const Options& options = {});
    void Follow(std::vector<glm::vec3> waypoints, const Options& options = {});
    // Brakes to a standstill and holds the car there.
    void Stop();
    // Lets go of every pedal and stops driving.
    void Release();
    // Never faster than this (km/h) whatever the drive asks; 0 lifts the cap. Kept across drives.
    void SetSpeedCap(float kmh) { speedCapKmh_ = kmh; }

    // The car this autopilot drives, if `node` is (in) one that has an active autopilot.
    static bool IsDriving(const engine::Node& car);

    bool Active() const { return active_; }
    bool Arrived() const { return arrived_; }
    std::size_t WaypointIndex() const { return index_; }
    const std::vector<glm::vec3>& Waypoints() const { return waypoints_; }
    int BackOuts() const { return backOuts_; }

    void OnFixedUpdate() override;

  private:
    engine::CarController* Car() const;
    void Apply(const Inputs& in);
    std::vector<glm::vec3> waypoints_;
    Options options_;
    std::size_t index_ = 0;
    glm::vec3 start_{0.0f};
    bool active_ = false;
    bool holding_ = false;
    bool arrived_ = false;
    float stuckSeconds_ = 0.0f;
    float backOutSeconds_ = 0.0f;
    float flippedSeconds_ = 0.0f;
    float backOutSteer_ = 0.0f;
    double lastBackOut_ = -100.0;
    int backOuts_ = 0;
    float speedCapKmh_ = 0.0f;
};

}  // namespace game
