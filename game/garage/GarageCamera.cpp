/*
 * Makes a garage viewpoint drift around its starting place. OnCreate faces it to lookAt if one is
 * set and records its local position; OnUpdate then computes the position afresh from that record
 * and the game time, so no error builds up.
 */
#include "game/garage/GarageCamera.h"

#include <cmath>

#include "engine/assets/Template.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace game {

DORVEK_COMPONENT(GarageCamera);

void GarageCamera::OnCreate() {
    if (lookAt) GetNode().GetTransform().LookAt(*lookAt);
    initPosition = GetNode().GetTransform().LocalPosition();
}

void GarageCamera::OnUpdate() {
    const float t = static_cast<float>(engine::Time::GameTime());
    // Each axis swings on its own: range 0.2 with speed 2 goes between -0.2 and 0.2 once every pi
    // seconds, and a zero range or speed holds that axis still.
    const glm::vec3 wave(std::sin(t * positionSpeed.x) * positionRange.x,
                         std::sin(t * positionSpeed.y) * positionRange.y,
                         std::sin(t * positionSpeed.z) * positionRange.z);
    GetNode().GetTransform().SetLocalPosition(initPosition + wave);
}

void GarageCamera::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    blendSpeed = f.value("blendSpeed", blendSpeed);
    fieldOfView = f.value("fieldOfView", fieldOfView);
    if (f.contains("positionRange")) positionRange = engine::JsonVec3(f["positionRange"]);
    if (f.contains("positionSpeed")) positionSpeed = engine::JsonVec3(f["positionSpeed"]);
    if (f.contains("lookAt")) lookAt = engine::JsonVec3(f["lookAt"]);
}

}  // namespace game
