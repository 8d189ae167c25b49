#pragma once
// TiltFilter: steering from tilting the phone like a wheel. The roll (how far the screen is turned
// about its own normal, read from the direction of gravity on the accelerometer) is smoothed by a
// first-order low-pass filter, so the hand's tremor and the car's bumps do not twitch the wheels; a
// dead zone round level reads as straight ahead, and from its edge to the limit the roll maps
// linearly onto 0..1 steer (past the limit it is full lock). A device lying nearly flat has no
// meaningful roll: its steering returns to straight ahead.

#include <glm/glm.hpp>
#include <optional>

namespace Dorvek {

class TiltFilter {
  public:
    float deadZoneDegrees = 4.0f;
    float limitDegrees = 28.0f;
    float smoothingSeconds = 0.08f;  // time constant of the low-pass filter
    // Flatter than this share of gravity in the screen's plane (held more than about 78 degrees
    // back from upright), the roll is not read; players lying back hold phones well past 60.
    float minInPlane = 0.2f;

    // Degrees the device is turned clockwise (as its player sees it) from upright, from a reading in
    // screen axes; nullopt when it lies too flat to say.
    std::optional<float> RollDegrees(glm::vec3 screenAxes) const;
    // The steering -1..1 (right positive) for a smoothed roll.
    float SteerFor(float rollDegrees) const;
    // Takes the reading of this frame (`dt` seconds after the last one; none when the device has no
    // sensor) and returns the steering.
    float Update(std::optional<glm::vec3> screenAxes, float dt);
    void Reset();

  private:
    float roll_ = 0.0f;
    bool primed_ = false;
};

}  // namespace Dorvek
