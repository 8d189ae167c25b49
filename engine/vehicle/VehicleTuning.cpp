/*
 * Turns tyre slip into a grip multiple and looks up drive-mode presets, with no state that changes
 * between calls.
 */
#include "engine/vehicle/VehicleTuning.h"

#include <algorithm>
#include <cmath>

namespace engine {

float WheelFrictionCurve::Evaluate(float slip) const {
    float s = std::abs(slip);
    float value;
    // The test for a positive extremumSlip keeps the division below from being 0 / 0 at zero slip.
    if (s <= extremumSlip && extremumSlip > 0.0f) {
        float t = s / extremumSlip;
        // A parabola, steep at zero slip and flat at the peak: with the default curve, slip 0.2
        // gives t = 0.5 and 0.75 of the peak.
        value = extremumValue * (1.0f - (1.0f - t) * (1.0f - t));
    } else if (s < asymptoteSlip && asymptoteSlip > extremumSlip) {
        float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        // Smoothstep has zero slope at both ends, so grip leaves the peak and meets the asymptote
        // without a kink.
        t = t * t * (3.0f - 2.0f * t);
        value = extremumValue + (asymptoteValue - extremumValue) * t;
    } else {
        value = asymptoteValue;
    }
    return std::max(0.0f, value * stiffness);
}

namespace {
// name, drivetrain, assist, counter-steer, low-speed angle, rear grip, handbrake grip, sliding grip,
// downforce, air control, ABS, traction control, torque, largest slide
const BehaviourPreset kPresets[BehaviourPresets::Count] = {
    {"Simulation", DriveWheels::RearWheels, 0.4f, 0.3f, 35.0f, 1.0f, 0.5f, 0.7f, 0.3f, 0.0f, true, false,
     1.0f, 40.0f},
    {"Racing", DriveWheels::AllWheels, 1.0f, 1.0f, 35.0f, 1.0f, 0.45f, 0.75f, 1.0f, 0.2f, true, true, 1.0f,
     30.0f},
    {"Drift", DriveWheels::RearWheels, 0.35f, 1.6f, 45.0f, 0.88f, 0.3f, 0.5f, 0.5f, 0.2f, true, false, 1.15f,
     55.0f},
    {"Arcade", DriveWheels::AllWheels, 1.6f, 1.2f, 38.0f, 1.05f, 0.45f, 0.8f, 1.6f, 0.6f, true, true, 1.1f,
     30.0f},
    {"Fun", DriveWheels::AllWheels, 1.2f, 1.0f, 40.0f, 1.0f, 0.35f, 0.7f, 0.6f, 1.0f, true, true, 1.3f,
     45.0f},
};
}  // namespace

const BehaviourPreset& BehaviourPresets::Get(int index) {
    if (index < 0 || index >= Count) return kPresets[Racing];
    return kPresets[index];
}

}  // namespace engine
