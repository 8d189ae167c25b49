#pragma once
// One wheel of a car: a ray cast straight down (along the car's down axis) from the wheel's node, a
// spring and damper over `suspensionDistance`, and tyre forces from the friction curves. The node marks
// the top of the suspension travel: the wheel's centre hangs `suspensionDistance` below it when the
// suspension is fully extended. The car controller steps every wheel; the wheel itself only remembers
// what the last step found and turns its visual (the node named in `visual`, or nothing).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/Collision.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/vehicle/VehicleTuning.h"

namespace engine {

class VehicleWheel : public Component {
  public:
    // Geometry and suspension.
    float radius = 0.34f;
    float suspensionDistance = 0.25f;
    float targetPosition = 0.5f;  // rest compression as a fraction of the travel
    float springNpm = 0.0f;       // 0: chosen by the controller from the car's mass
    float damperNsPm = 0.0f;
    bool steer = false;
    bool handbrake = false;
    bool front = false;
    // The node that shows the wheel: placed at the wheel's centre, steered and spun.
    Handle<Node> visual;

    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.5f, 1.0f};

    // What the last physics step found.
    bool IsGrounded() const { return grounded_; }
    const RaycastHit& Hit() const { return hit_; }
    float Compression() const { return compression_; }  // metres into the travel, 0 = fully extended
    float SuspensionForce() const { return suspensionForce_; }
    float ForwardSlip() const { return forwardSlip_; }
    float SidewaysSlipRadians() const { return sidewaysSlip_; }  // radians
    float SteerAngleDeg() const { return steerAngleDeg_; }
    float MotorTorque() const { return motorTorque_; }
    float BrakeTorque() const { return brakeTorque_; }
    float Rpm() const { return rpm_; }
    bool IsSlipping() const { return slipping_; }
    // How hard the tyre slides, 0-1, on the ground: sideways from a slip angle of 5 degrees to 20, or a
    // locked or spinning wheel. What the squeal, the smoke and the skid marks follow.
    float SlideAmount() const;
    // World position of the wheel's centre now.
    glm::vec3 CenterPosition() const;

    void OnLateUpdate() override;
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  private:
    friend class CarController;
    bool grounded_ = false;
    RaycastHit hit_;
    float compression_ = 0.0f;
    float lastCompression_ = 0.0f;
    float suspensionForce_ = 0.0f;
    float forwardSlip_ = 0.0f;
    float sidewaysSlip_ = 0.0f;
    float steerAngleDeg_ = 0.0f;
    float motorTorque_ = 0.0f;
    float brakeTorque_ = 0.0f;
    float rpm_ = 0.0f;
    float spinDeg_ = 0.0f;
    bool slipping_ = false;
};

}  // namespace engine
