#pragma once
// What a hard hit, a nitro burst and a goal add to the chase camera: a shake that dies away, a wider
// field of view while the nitro burns (with the view pulled back a little, so the car seems to leap
// ahead), and a short slow-motion look. It sits on the chase camera's node, after the ChaseCamera:
// each frame it adds its offsets on top of where the chase camera put the view, and takes them off
// again before the chase camera's next frame, so the chase camera's easing never sees them. The crash
// and the nitro are the followed car's own (CarController::OnCrash and NitroActive: whatever else
// shows a nitro burst, a flame or its sound, reads the same state); a goal asks for the slow look.
// None of it costs frame time, so it runs at every quality level.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {

class CarController;

class CameraPunch : public Component {
  public:
    // The enabled punch of the running view, if any (the goal asks it for the slow look).
    static CameraPunch* Current();

    float shakeMetres = 0.35f;  // the view's largest offset at full shake
    float shakeDegrees = 2.5f;  // and its largest tilt
    float shakeFadePerSecond = 1.5f;
    float crashForForFullShake = 600000.0f;  // newtons (impulse over the step) of a crash that shakes fully
    float nitroFieldOfView = 12.0f;          // degrees added while the nitro burns
    float nitroPullBack = 0.8f;              // metres

    // Adds `amount` (0..1) to the shake; it fades by itself.
    void Shake(float amount);
    // Game time runs at `scale` for `seconds` of real time, then at normal speed again.
    void SlowLook(float seconds, float scale);
    float ShakeAmount() const { return trauma_; }
    float ExtraFieldOfView() const { return fov_; }
    bool InSlowLook() const { return slowUntil_ > 0.0; }

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  private:
    void Follow(CarController* car);
    void TakeOff();
    void EndSlowLook();
    Handle<Component> followed_;
    EventToken crashToken_ = 0;
    float trauma_ = 0.0f;
    float fov_ = 0.0f;
    float pull_ = 0.0f;
    glm::vec3 appliedOffset_{0.0f};
    glm::quat appliedTilt_{1.0f, 0.0f, 0.0f, 0.0f};
    float appliedFov_ = 0.0f;
    double slowUntil_ = 0.0;
};

}  // namespace engine
