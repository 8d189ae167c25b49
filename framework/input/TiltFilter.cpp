/*
 * Turns an accelerometer reading into steering: Update gets the roll from RollDegrees, moves the
 * smoothed roll_ towards it and maps the result through SteerFor. Without a usable roll the target
 * is 0, so the steering fades to straight ahead instead of jumping.
 */
#include "framework/input/TiltFilter.h"

#include <algorithm>
#include <cmath>

namespace Dorvek {

namespace {
constexpr float kGravity = 9.80665f;
}

std::optional<float> TiltFilter::RollDegrees(glm::vec3 a) const {
    const float inPlane = std::hypot(a.x, a.y);
    if (!std::isfinite(inPlane) || inPlane < minInPlane * kGravity) return std::nullopt;
    // The reading points away from the ground; turning the device clockwise swings it to the
    // screen's left.
    return glm::degrees(std::atan2(-a.x, a.y));
}

float TiltFilter::SteerFor(float roll) const {
    const float magnitude = std::abs(roll);
    if (magnitude <= deadZoneDegrees) return 0.0f;
    const float span = std::max(limitDegrees - deadZoneDegrees, 0.001f);
    // With the defaults 4 and 28, a roll of 16 gives 12 / 24 = 0.5.
    const float steer = std::min((magnitude - deadZoneDegrees) / span, 1.0f);
    return roll < 0.0f ? -steer : steer;
}

float TiltFilter::Update(std::optional<glm::vec3> reading, float dt) {
    const std::optional<float> measured = reading ? RollDegrees(*reading) : std::nullopt;
    const float target = measured.value_or(0.0f);
    // The first usable roll is taken whole, so the steering does not creep up from 0.
    if (!primed_ && measured) {
        roll_ = target;
        primed_ = true;
    } else {
        const float k =
            smoothingSeconds > 0.0f ? 1.0f - std::exp(-std::max(dt, 0.0f) / smoothingSeconds) : 1.0f;
        roll_ += (target - roll_) * k;
    }
    return SteerFor(roll_);
}

void TiltFilter::Reset() {
    roll_ = 0.0f;
    primed_ = false;
}

}  // namespace Dorvek
