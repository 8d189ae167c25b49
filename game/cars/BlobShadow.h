#pragma once
// AmbientPlane: the coloured blob shadow under a car. Every frame after all updates it casts a ray
// straight down from `height` above the car's origin, lies on the surface it finds (turned with the
// car), and fades with the height above it and with how far the car leans away from the surface.
// The shadow detail of the graphics settings limits which cars show one: at Low only those within
// 25 m of the main camera, at Medium within 70 m, at High all; a shadow out of reach is not drawn and
// casts no ray.

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/render/GraphicsSettings.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/cars/ICarCustomization.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class AmbientPlane : public engine::Component, public ICarCustomization {
  public:
    static constexpr float RayLength = 4.0f;
    static constexpr float kAlphaStep = 1.0f / 255.0f;
    // The surfaces that take a car's shadow: props and roads.
    static std::uint32_t RayMask();

    engine::Handle<engine::Component> meshRenderer;  // the plane's MeshRenderer; may be empty
    float rotationLimit = 0.3f;
    float height = 0.8f;
    std::int32_t shadowColorId = -1;

    // The alpha the last frame gave the shadow (before it was clamped to 0..1 for the material).
    float Alpha() const { return alpha_; }
    // The alpha for a hit `distance` below the car (or none), the surface normal and the car's up axis.
    static float AlphaFor(bool hit, float distance, float height, const glm::vec3& normal,
                          const glm::vec3& carUp, float rotationLimit);

    // The shadow colour: dark ones blend over the ground, coloured ones add light ("_BlendDest").
    void SetCostumization(const CarCustomization& customization) override;
    static float BlendDestFor(const glm::vec4& colour);
    // How far from the camera shadows still show at a shadow detail (metres; infinite at High).
    static float ReachFor(engine::GraphicsSettings::Detail detail);

    void OnLateUpdate() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    float alpha_ = 0.0f;
};

}  // namespace game
