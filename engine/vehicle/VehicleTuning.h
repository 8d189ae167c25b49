#pragma once
// The numbers that make a car drive the way it does. VehicleTuning is what an upgrade level turns into
// (the game fills it from its car configuration); BehaviourPreset is the drive mode's character
// (Simulation, Racing, Drift, Arcade, Fun), chosen by index. Units are in the names: Nm, km/h, rpm, N/m.

#include <array>
#include <string>

namespace engine {

// Tyre grip against slip, as a multiple of the wheel's load. Rises smoothly from (0, 0) to the
// extremum, then moves to the asymptote and stays there. Forward slip is the slip ratio of the
// contact patch; sideways slip is the slip angle in radians.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;

    float Evaluate(float slip) const;
    bool operator==(const WheelFrictionCurve&) const = default;
};

struct VehicleTuning {
    bool steeringAssistance = true;
    float gearShiftThreshold = 1.0f;  // fraction of the rev limit at which the gearbox shifts up
    float maxEngineTorqueNm = 400.0f;
    float maxSpeedKmh = 200.0f;
    float maxEngineRpm = 7000.0f;
    float maxTorqueRpm = 4500.0f;
    float antiRollFrontNpm = 3000.0f;  // newtons per full suspension travel of difference
    float antiRollRearNpm = 3000.0f;
    float steeringAssistLinear = 0.5f;   // 0..1
    float steeringAssistAngular = 0.5f;  // 0..1
    float counterSteering = 0.5f;        // 0..1
    float highSpeedSteerAngleDeg = 5.0f;
    float highSpeedSteerAngleAtKmh = 200.0f;
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.75f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.5f, 1.0f};
    float brakeTorqueNm = 2500.0f;  // the whole car's, shared out front 60 : rear 40
    bool useNitros = false;
    bool useTurbo = false;
    bool useExhaustFlame = false;
    float nitroConsumptionPerSecond = 20.0f;  // tank units (the tank holds 100)
    float nitroRefillPerSecond = 2.0f;
};

enum class DriveWheels { RearWheels, FrontWheels, AllWheels };

struct BehaviourPreset {
    const char* name;
    DriveWheels driveWheels;
    float steeringAssistScale;  // multiplies both steering-assistance strengths
    float counterSteeringScale;
    float lowSpeedSteerAngleDeg;
    float rearGripScale;       // sideways grip of the rear tyres
    float handbrakeSideGrip;   // sideways grip left to a locked rear tyre
    float slidingSideGrip;     // sideways grip left to a spinning or locked tyre
    float downforcePerSpeed2;  // newtons per (m/s)^2
    float airControl;          // 0 none; above 0 rights the car in the air and lets it yaw
    bool antiLockBrakes;
    bool tractionControl;
    float torqueScale;
    float maxSlideDeg;  // slides beyond this are steered back
};

class BehaviourPresets {
  public:
    static constexpr int Simulation = 0, Racing = 1, Drift = 2, Arcade = 3, Fun = 4, Count = 5;
    // The preset at `index`; an index outside 0..4 gives Racing.
    static const BehaviourPreset& Get(int index);
};

}  // namespace engine
