/*
 * Maintains the list of enabled lights and holds the scene-wide ambient, fog, sky and exposure
 * values. A light enters the list in OnEnable and leaves it in OnDisable, so the raw pointers from
 * All hold good only between those calls. The RenderSettings functions return references to static
 * values, so a write through one is seen by later readers.
 */
#include "engine/render/Light.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

DORVEK_COMPONENT(Light);

namespace {
std::vector<Light*>& Registry() {
    // Built on first use, so it does not depend on the initialisation order of other statics.
    static std::vector<Light*> all;
    return all;
}
}  // namespace

const std::vector<Light*>& Light::All() {
    return Registry();
}
void Light::OnEnable() {
    Registry().push_back(this);
}
void Light::OnDisable() {
    std::erase(Registry(), this);
}

void Light::ReadFields(const Json& f, TemplateLinker&) {
    // "type" names the component in a template entry, so templates give the kind as "light".
    const std::string kind = f.value("light", f.value("type", std::string()));
    // A kind that matches neither name leaves the type as it was.
    if (kind == "Point") type = Type::Point;
    if (kind == "Directional") type = Type::Directional;
    if (f.contains("color")) color = JsonVec3(f["color"], color);
    intensity = f.value("intensity", intensity);
    range = f.value("range", range);
}

glm::vec3& RenderSettings::AmbientColor() {
    static glm::vec3 c{0.42f, 0.45f, 0.52f};
    return c;
}
glm::vec3& RenderSettings::FogColor() {
    static glm::vec3 c{0.62f, 0.72f, 0.85f};
    return c;
}
float& RenderSettings::FogDensity() {
    static float d = 0.0f;
    return d;
}
glm::vec3& RenderSettings::SkyZenith() {
    static glm::vec3 c{0.36f, 0.56f, 0.9f};
    return c;
}
glm::vec3& RenderSettings::SkyHorizon() {
    static glm::vec3 c{0.76f, 0.86f, 0.97f};
    return c;
}
glm::vec3& RenderSettings::SkyGround() {
    static glm::vec3 c{0.3f, 0.28f, 0.25f};
    return c;
}
float& RenderSettings::Exposure() {
    static float e = 1.0f;
    return e;
}

}  // namespace engine
