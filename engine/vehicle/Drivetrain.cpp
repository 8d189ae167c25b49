#include "engine/vehicle/Drivetrain.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kTwoPi = 6.28318530718f;
constexpr int kGears = 6;
}  // namespace

void Drivetrain::Rebuild(float maxTorqueNm, float maxRpm, float maxTorqueRpm, float maxSpeedKmh,
                         float wheelRadiusM, float tractionNewtons, float shiftThreshold) {
    maxTorque_ = std::max(1.0f, maxTorqueNm);
    maxRpm_ = std::max(IdleRpm * 2.0f, maxRpm);
    maxTorqueRpm_ = std::clamp(maxTorqueRpm, IdleRpm + 100.0f, maxRpm_ - 100.0f);
    shiftUpRpm_ = std::clamp(shiftThreshold, 0.5f, 1.0f) * maxRpm_ * 0.96f;
    float vmax = std::max(1.0f, maxSpeedKmh) / 3.6f;
    float r = std::max(0.05f, wheelRadiusM);
    // Overall ratio that puts the rev limit at the top speed in top gear.
    float wheelRpmAtTop = vmax / (kTwoPi * r) * 60.0f;
    float topOverall = maxRpm_ / wheelRpmAtTop;
    // First gear: enough to reach the tyres' limit with the best torque, but spread 2.5..10 times top.
    float firstOverall = tractionNewtons * 1.15f * r / maxTorque_;
    firstOverall = std::clamp(firstOverall, topOverall * 2.5f, topOverall * 10.0f);
    ratios_.assign(kGears, 1.0f);
    for (int i = 0; i < kGears; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(kGears - 1);
        // Geometric spacing, slightly closer at the top so high gears still pull.
        float overall = firstOverall * std::pow(topOverall / firstOverall, std::pow(t, 0.85f));
        ratios_[static_cast<std::size_t>(i)] = overall / FinalDrive;
    }
    gear_ = std::clamp(gear_, 1, kGears);
}

float Drivetrain::TorqueAt(float rpm) const {
    if (rpm >= maxRpm_) return 0.0f;
    float f;
    if (rpm <= IdleRpm) {
        f = 0.6f;
    } else if (rpm <= maxTorqueRpm_) {
        float t = (rpm - IdleRpm) / (maxTorqueRpm_ - IdleRpm);
        f = 0.6f + 0.4f * (1.0f - (1.0f - t) * (1.0f - t));
    } else {
        float t = (rpm - maxTorqueRpm_) / (maxRpm_ - maxTorqueRpm_);
        f = 1.0f - 0.25f * t * t;
    }
    // The limiter fades in over the last 1.5 % so the car settles at its top speed instead of hunting.
    float fade = std::clamp((maxRpm_ - rpm) / (maxRpm_ * 0.015f), 0.0f, 1.0f);
    return maxTorque_ * f * fade;
}

float Drivetrain::Ratio(int gear) const {
    if (ratios_.empty()) return 1.0f;
    int g = std::clamp(gear, 1, GearCount());
    return ratios_[static_cast<std::size_t>(g - 1)];
}

void Drivetrain::Step(float wheelRpm, float throttle, bool wheelsSlipping, float dt) {
    shiftedUp_ = false;
    if (shiftTimer_ > 0.0f) shiftTimer_ = std::max(0.0f, shiftTimer_ - dt);
    float overall = Ratio(gear_) * FinalDrive;
    float coupled = std::abs(wheelRpm) * overall;
    float target = coupled;
    // Spinning tyres (or a shift) let the engine run ahead of the wheels, towards what the throttle asks.
    if (wheelsSlipping || shiftTimer_ > 0.0f)
        target = std::max(coupled, IdleRpm + throttle * (maxRpm_ - IdleRpm));
    target = std::clamp(target, IdleRpm, maxRpm_ * 1.01f);
    float follow = std::clamp(dt * (wheelsSlipping ? 6.0f : 20.0f), 0.0f, 1.0f);
    rpm_ += (target - rpm_) * follow;
    if (shiftTimer_ > 0.0f) return;
    if (gear_ < GearCount() && coupled >= shiftUpRpm_ && !wheelsSlipping) {
        ++gear_;
        shiftTimer_ = ShiftSeconds;
        shiftedUp_ = true;
    } else if (gear_ > 1) {
        float lowerRpm = std::abs(wheelRpm) * Ratio(gear_ - 1) * FinalDrive;
        if (lowerRpm < shiftUpRpm_ * 0.72f) {
            --gear_;
            shiftTimer_ = ShiftSeconds * 0.5f;
        }
    }
}

float Drivetrain::WheelTorque(float throttle) const {
    if (shiftTimer_ > 0.0f) return 0.0f;
    return TorqueAt(rpm_) * std::clamp(throttle, 0.0f, 1.0f) * Ratio(gear_) * FinalDrive;
}

float Drivetrain::TopGearForce(float wheelRadiusM) const {
    return TorqueAt(maxRpm_ * 0.97f) * Ratio(GearCount()) * FinalDrive / std::max(0.05f, wheelRadiusM);
}

void Drivetrain::Reset() {
    gear_ = 1;
    rpm_ = IdleRpm;
    shiftTimer_ = 0.0f;
    shiftedUp_ = false;
}

}  // namespace engine
