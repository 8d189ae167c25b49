#pragma once
// engine::Light: a directional or point light. The forward renderer uses the brightest directional
// light and up to four point lights per frame; RenderSettings holds the ambient colour, the fog, the
// sky's colours (also what glossy surfaces reflect) and the exposure of the filmic display mapping.

#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class Light : public Component {
  public:
    enum class Type { Directional, Point };
    Type type = Type::Directional;
    glm::vec3 color{1.0f, 0.96f, 0.9f};
    float intensity = 1.0f;
    float range = 10.0f;  // metres, point lights

    static const std::vector<Light*>& All();
    void OnEnable() override;
    void OnDisable() override;
    // "light" ("Directional"/"Point"), "color", "intensity", "range".
    void ReadFields(const Json& fields, TemplateLinker& linker) override;
};

struct RenderSettings {
    static glm::vec3& AmbientColor();
    static glm::vec3& FogColor();
    static float& FogDensity();  // 0: no fog
    // The sky overhead, at the horizon and the ground below it (as authored, sRGB).
    static glm::vec3& SkyZenith();
    static glm::vec3& SkyHorizon();
    static glm::vec3& SkyGround();
    static float& Exposure();  // scales the linear light before the filmic curve; 1 by default
};

}  // namespace engine
