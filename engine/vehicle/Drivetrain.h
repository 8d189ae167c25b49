#pragma once
// The engine and the automatic gearbox: a torque curve over rpm and gear ratios rebuilt from the maximum
// torque, the rev limit and the top speed, so that top gear at the rev limit is exactly the top speed.
// Pure arithmetic, stepped by the car controller once per physics step.

#include <vector>

namespace engine {

class Drivetrain {
  public:
    static constexpr float IdleRpm = 900.0f;
    static constexpr float FinalDrive = 3.6f;
    static constexpr float ShiftSeconds = 0.2f;

    // Rebuilds the gears. `tractionNewtons` is the push the tyres can take at launch: first gear is cut
    // so the engine's best torque does not exceed it by much.
    void Rebuild(float maxTorqueNm, float maxRpm, float maxTorqueRpm, float maxSpeedKmh, float wheelRadiusM,
                 float tractionNewtons, float shiftThreshold);

    // Torque (Nm) at `rpm` with the throttle wide open: 60 % at idle, 100 % at the torque peak, 75 % at
    // the rev limit, nothing beyond it (the limiter).
    float TorqueAt(float rpm) const;

    // Advances one step: `wheelRpm` is the driven wheels' rotation, `throttle` 0..1. Chooses the gear.
    void Step(float wheelRpm, float throttle, bool wheelsSlipping, float dt);
    // The torque at the driven wheels now (Nm, before the clutch), for `throttle` 0..1.
    float WheelTorque(float throttle) const;

    int Gear() const { return gear_; }  // 1-based forward gear
    int GearCount() const { return static_cast<int>(ratios_.size()); }
    float Ratio(int gear) const;  // gearbox ratio of a 1-based gear (final drive excluded)
    float Rpm() const { return rpm_; }
    float MaxRpm() const { return maxRpm_; }
    float MaxTorque() const { return maxTorque_; }
    bool Shifting() const { return shiftTimer_ > 0.0f; }
    // Set for one step when the gearbox shifted up (exhaust flames, blow-off sound).
    bool ShiftedUp() const { return shiftedUp_; }
    // Wheel force at the rev limit in top gear (N): how hard the car still pulls at its top speed.
    float TopGearForce(float wheelRadiusM) const;
    void Reset();

  private:
    std::vector<float> ratios_{3.5f, 2.2f, 1.6f, 1.25f, 1.0f, 0.82f};
    float maxTorque_ = 400.0f;
    float maxRpm_ = 7000.0f;
    float maxTorqueRpm_ = 4500.0f;
    float shiftUpRpm_ = 6650.0f;
    int gear_ = 1;
    float rpm_ = IdleRpm;
    float shiftTimer_ = 0.0f;
    bool shiftedUp_ = false;
};

}  // namespace engine
