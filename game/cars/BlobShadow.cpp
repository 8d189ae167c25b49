/*
 * Keeps a car's blob shadow on the ground beneath it. OnLateUpdate finds the car, drops out when
 * the camera is too far away, casts the ray, places the plane and writes the strength from
 * AlphaFor into the material's alpha. SetCostumization separately sets the colour and the blend
 * that suits it.
 */
#include "game/cars/BlobShadow.h"

#include <algorithm>
#include <glm/gtx/quaternion.hpp>
#include <limits>

#include "engine/assets/Template.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"
#include "game/cars/Factory.h"

namespace game {

DORVEK_COMPONENT(AmbientPlane);

std::uint32_t AmbientPlane::RayMask() {
    return engine::Layers::Mask(engine::Layers::Props) | engine::Layers::Mask(engine::Layers::Road);
}

float AmbientPlane::AlphaFor(bool hit, float distance, float h, const glm::vec3& normal,
                             const glm::vec3& carUp, float limit) {
    float d = hit ? distance - h : 1000.0f;
    glm::vec3 n = hit ? normal : glm::vec3(0.0f);
    return (1.0f - 0.25f * d) * std::clamp(glm::dot(n, carUp) + limit, 0.0f, 1.0f);
}

// Adding a near-black colour to the ground would hardly show, so dark shadows have to cover it
// instead. All three channels must be under 0.1: (0.05, 0.05, 0.2) still counts as coloured.
float AmbientPlane::BlendDestFor(const glm::vec4& c) {
    const bool dark = c.r < 0.1f && c.g < 0.1f && c.b < 0.1f;
    return dark ? engine::Material::kBlendOneMinusSrcAlpha : engine::Material::kBlendOne;
}

float AmbientPlane::ReachFor(engine::GraphicsSettings::Detail detail) {
    switch (detail) {
        case engine::GraphicsSettings::Detail::Low:
            return 25.0f;
        case engine::GraphicsSettings::Detail::Medium:
            return 70.0f;
        default:
            return std::numeric_limits<float>::infinity();
    }
}

void AmbientPlane::SetCostumization(const CarCustomization& c) {
    if (shadowColorId == c.shadowColorId) return;
    shadowColorId = c.shadowColorId;
    auto* r = static_cast<engine::MeshRenderer*>(meshRenderer.Get());
    engine::Material* m = r ? r->OwnMaterial(0) : nullptr;
    if (!m) return;
    Factory::Materials::SetShadow(c.shadowColorId, *m);
    // Has to follow SetShadow, because the blend is judged from the colour the material holds by
    // then.
    m->SetFloat("_BlendDest", BlendDestFor(m->Color()));
}

void AmbientPlane::OnLateUpdate() {
    // The car is the controller's node; a plane without one shadows its parent.
    engine::Node* car = nullptr;
    if (auto* c = GetNode().GetComponentInParent<engine::CarController>())
        car = &c->GetNode();
    else
        car = GetNode().Parent();
    if (!car) return;
    auto& ct = car->GetTransform();
    auto* renderer = static_cast<engine::MeshRenderer*>(meshRenderer.Get());
    if (renderer) {
        // Without a camera (headless) every shadow is in reach.
        const engine::Camera* cam = engine::Camera::Main();
        const float reach = ReachFor(engine::GraphicsSettings::ShadowDetail());
        const bool inReach = !cam || glm::distance(cam->GetTransform().Position(), ct.Position()) <= reach;
        renderer->SetEnabled(inReach);
        // The plane keeps its last place and alpha_ its last value until the car is in reach
        // again.
        if (!inReach) return;
    }
    engine::RaycastOptions o;
    o.layerMask = RayMask();
    // The ray starts within the car's own height, so without this it could hit the car instead of
    // the ground.
    o.ignoreBody = car->GetComponent<engine::RigidBody>();
    engine::RaycastHit hit;
    // Our cars have their origin on the ground between the wheels; the ray starts `height` above it,
    // where a resting car's shadow reads full strength.
    bool found = engine::Physics::Raycast(ct.Position() + glm::vec3(0, height, 0), glm::vec3(0, -1, 0),
                                          RayLength, hit, o);
    if (found) {
        // Derives a forward direction lying in the surface: normal (0,1,0) and right (1,0,0) cross
        // to (0,0,-1), negated to (0,0,1). When the car's right axis runs along the normal, as for
        // a car on its side, the cross product vanishes; the plane is then only tilted from up to
        // the normal, without a heading.
        glm::vec3 c = glm::cross(hit.normal, ct.Right());
        glm::vec3 forward = glm::length(c) < 0.00001f ? glm::vec3(0.0f) : -glm::normalize(c);
        glm::quat rot = glm::length(forward) > 0.0f ? glm::quatLookAtLH(forward, hit.normal)
                                                    : glm::rotation(glm::vec3(0, 1, 0), hit.normal);
        GetTransform().SetPositionAndRotation(hit.point, rot);
    }
    // After a miss the plane stays where it was, and the negative strength hides it.
    alpha_ = AlphaFor(found, hit.distance, height, hit.normal, ct.Up(), rotationLimit);
    if (renderer) {
        // Runs for every car every frame: "_Color" goes by its kept id, not through a name lookup.
        if (auto* m = renderer->OwnMaterial(0)) {
            glm::vec4 colour = m->Color();
            // Only the material gets the clamped value; alpha_ keeps the raw one for Alpha().
            colour.a = std::clamp(alpha_, 0.0f, 1.0f);
            m->SetColor(colour);
        }
    }
}

// Absent fields keep their defaults. The renderer is looked up by path when the linker runs its
// deferred work; the callback holds `this` and the linker by reference, so both must still exist
// then.
void AmbientPlane::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    rotationLimit = f.value("rotationLimit", rotationLimit);
    height = f.value("height", height);
    if (f.contains("meshRenderer") && f["meshRenderer"].is_string()) {
        std::string path = f["meshRenderer"].get<std::string>();
        linker.Defer([this, path, &linker] {
            if (auto* r = linker.FindComponent<engine::MeshRenderer>(path))
                meshRenderer = engine::HandleOf<engine::Component>(r);
        });
    }
}

}  // namespace game
