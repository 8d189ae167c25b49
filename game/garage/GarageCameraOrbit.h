#pragma once
// GarageCameraOrbit: the viewpoint the player steers around a car, by dragging (one finger or the
// mouse), pinching (two fingers) and the mouse wheel. It holds spherical coordinates (radius, polar
// angle from the up axis, azimuth from the right axis) around Target and eases towards the target ones.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/garage/GarageCamera.h"

namespace game {

class GarageCameraOrbit : public GarageCamera {
  public:
    glm::vec2 clampRadius{5.0f, 11.0f};
    glm::vec2 clampTheta{0.2f, 1.57f};  // radians
    float speed = 60.0f;
    glm::vec3 destSpherical{1.0f};
    glm::vec3 currSpherical{1.0f};
    glm::vec2 initPos{0.0f};
    bool isOneTouch = false;
    bool isMultiTouch = true;

    // The world point the orbit looks at.
    static glm::vec3& Target();
    // (r sinθ cosφ, r cosθ, r sinθ sinφ) for (r, θ, φ).
    static glm::vec3 ComputePosition(const glm::vec3& spherical);
    // Pixels per inch used to turn pointer movement into angles and distances.
    static float ScreenDpi();

    // Starts from wherever the rendering camera is now, so the switch does not jump.
    void OnSelected() override;
    void OnUpdate() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    // Drags turn by how far the pointer moved since the last frame (a resting finger turns nothing).
    void ReadInput();
};

}  // namespace game
