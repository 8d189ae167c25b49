#pragma once
// RemoteCarSmoother: where a remote car's local copy should be, from the motion samples its owner
// sends 15 times a second, and the pull that brings the copy's body there at every physics step.
//
// The pull goes towards the last received position extrapolated along the received velocity by the
// sample's age, by 5 x the step's length of the way, rotation likewise without extrapolation,
// nothing once the sample is over 2 s old. On a real link that alone trails the owner by the whole
// one-way delay and lurches at every lost or late sample, so the smoother also (nothing it sends
// changes):
//  - extrapolates over the path's delay too (owner to server to us: about our own round trip, when
//    the owner's link is like ours), with the acceleration
//    seen between the last two samples, so in turns and under braking the target stays on the path;
//  - pulls the body's velocity towards the extrapolated one, so between samples the copy keeps
//    moving like its owner instead of being dragged;
//  - ignores a sample that turns up just after the current one but lies behind it along the car's
//    motion (a late, overtaken datagram would otherwise pull the car back);
//  - puts the body straight at the target when it is more than kSnapDistance away (after a long
//    silence or a teleport), instead of sliding it through the world.
// Pure arithmetic, so the benchmark measures exactly what the game runs.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace game {

class RemoteCarSmoother {
  public:
    struct Body {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 velocity{0.0f};
    };

    static constexpr double kStaleAfter = 2.0;
    // The owner's send interval, and how soon after a sample an older one may still turn up.
    static constexpr double kSendInterval = 1.0 / 15.0;
    static constexpr double kOvertakenWindow = 0.25;
    static constexpr float kMaxAcceleration = 15.0f;
    static constexpr double kMaxAccelerationHorizon = 0.5;
    // Metres between the body and its target past which the body is put there instead of pulled.
    static constexpr float kSnapDistance = 8.0f;

    // The copy's pose when it starts: also the target until a sample arrives.
    void Reset(const glm::vec3& position, const glm::quat& rotation, double now);
    // A motion sample received at `now` (game seconds). False when it was ignored as stale.
    bool Received(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& velocity,
                  double now);
    // The delay from the owner's send to our receipt, in seconds. The owner reaches the server in
    // about half its round trip and the server us in half ours; not knowing the owner's, we take
    // ours for both, so this is our own round trip (the facade's ping). Called with each new
    // measurement (repeating the last one changes nothing); the delay used follows the measurements
    // smoothed, since one ping's jitter would shift the copy for a whole second, and a measurement
    // of a second or more (a reply lost and the ping sent again) is ignored.
    void SetPathDelay(double seconds);
    double PathDelay() const { return latency_; }
    // Whether a sample of at most 2 s arrived: only then are the pull and the inputs applied.
    bool Fresh(double now) const { return hasSample_ && now - updateTime_ <= kStaleAfter; }
    // Holds the copy (parked): the age restarts so a later drive does not extrapolate the wait.
    void Hold(double now) { updateTime_ = now; }

    glm::vec3 TargetPosition(double now) const;
    glm::vec3 TargetVelocity(double now) const;
    const glm::quat& TargetRotation() const { return rotation_; }
    const glm::vec3& ReceivedPosition() const { return position_; }
    const glm::vec3& ReceivedVelocity() const { return velocity_; }

    // One physics step of `dt` seconds at `now`: moves `body` as the pull says. False (body untouched)
    // when the last sample is over 2 s old.
    bool Step(float dt, double now, Body& body) const;

  private:
    double Horizon(double now) const;

    bool hasSample_ = false;
    glm::vec3 position_{0.0f};
    glm::quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 velocity_{0.0f};
    glm::vec3 acceleration_{0.0f};
    double updateTime_ = 0.0;
    double latency_ = 0.0;
    double lastMeasuredDelay_ = -1.0;
};

}  // namespace game
