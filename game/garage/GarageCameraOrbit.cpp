/*
 * Steers a viewpoint in two stages: ReadInput moves destSpherical, then OnUpdate eases
 * currSpherical towards it and places the node around Target. Garage::SetCamera calls OnSelected,
 * which sets both from the rendering camera; from then on the garage blends that camera towards
 * this node. Input counts only while UiGarageCamera::Active is set.
 */
#include "game/garage/GarageCameraOrbit.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Template.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "game/garage/UiGarageCamera.h"

namespace game {

DORVEK_COMPONENT(GarageCameraOrbit);

glm::vec3& GarageCameraOrbit::Target() {
    // Returned by reference, so callers can move the one target that all orbits share.
    static glm::vec3 target{0.0f, 0.5f, 0.0f};
    return target;
}

float GarageCameraOrbit::ScreenDpi() {
    // The platform reports no density; 160 is the baseline density phones scale from.
    return 160.0f;
}

glm::vec3 GarageCameraOrbit::ComputePosition(const glm::vec3& s) {
    const float r = s.x, theta = s.y, phi = s.z;
    // Theta 0 is straight up; (2, pi/2, 0) gives (2, 0, 0).
    return {r * std::sin(theta) * std::cos(phi), r * std::cos(theta), r * std::sin(theta) * std::sin(phi)};
}

void GarageCameraOrbit::OnSelected() {
    engine::Camera* main = engine::Camera::Main();
    const glm::vec3 p =
        main ? main->GetNode().GetTransform().Position() : GetNode().GetTransform().Position();
    const glm::vec3 offset = p - Target();
    const float radius = glm::length(offset);
    // At the target itself there is no direction to take angles from, so a default is used: the
    // smallest radius and the largest polar angle.
    if (radius < 1e-4f) {
        currSpherical = destSpherical = glm::vec3(clampRadius.x, clampTheta.y, 0.0f);
        return;
    }
    const glm::vec3 d = offset / radius;
    // Rounding can push d.y slightly past 1, where acos returns NaN.
    const float theta = std::acos(std::clamp(d.y, -1.0f, 1.0f));
    // Measured about the down axis from +X: with the left-handed axes this is atan2(z, x).
    const float phi = std::atan2(d.z, d.x);
    currSpherical = destSpherical = glm::vec3(radius, theta, phi);
}

void GarageCameraOrbit::ReadInput() {
    if (!UiGarageCamera::Active) {
        // A set flag means the next touch only records its starting point, so the view does not
        // jump from a stale one.
        isOneTouch = isMultiTouch = true;
        return;
    }
    const float dpi = ScreenDpi();
    const auto& touches = engine::Input::Touches();
    if (touches.size() >= 2) {
        const glm::vec2 v = touches[1].position - touches[0].position;
        // initPos holds the vector between the fingers here but a pointer position in a drag, so
        // each gesture sets the other's flag again.
        if (isMultiTouch) {
            initPos = v;
            isOneTouch = true;
            isMultiTouch = false;
        } else {
            // Spreading the fingers (a longer vector) moves closer.
            destSpherical.x += (glm::length(initPos) - glm::length(v)) * 2.0f / dpi;
            // Each frame adds only its own change: fingers going from 200 to 280 pixels apart give
            // (200 - 280) * 2 / 160 = -1, one unit closer.
            initPos = v;
        }
    } else if (touches.size() == 1 || engine::Input::GetMouseButton(0)) {
        const glm::vec2 p = touches.size() == 1 ? touches[0].position : engine::Input::MousePosition();
        if (isOneTouch) {
            isOneTouch = false;
            isMultiTouch = true;
        } else {
            // By how far the finger moved, not by the frame's length: a resting finger turns
            // nothing and a drag turns the same at any frame rate.
            destSpherical.z -= (p.x - initPos.x) / dpi;
            // A drag of 80 pixels turns by 80 / 160 = 0.5 radians.
            destSpherical.y += (p.y - initPos.y) / dpi;
        }
        initPos = p;
    } else {
        isOneTouch = isMultiTouch = true;
    }
    // The default lower limit keeps the view off the pole, where its direction would be parallel
    // to the up axis.
    destSpherical.y = std::clamp(destSpherical.y, clampTheta.x, clampTheta.y);
    destSpherical.x =
        std::clamp(destSpherical.x + engine::Input::MouseScrollDelta(), clampRadius.x, clampRadius.y);
}

void GarageCameraOrbit::OnUpdate() {
    const float dt = engine::Time::DeltaTime();
    ReadInput();
    // At the default speed of 60, frames of 1/60 s or longer give 1 and reach the destination at
    // once; only shorter ones ease.
    const float f = std::clamp(dt * speed, 0.0f, 1.0f);
    currSpherical += (destSpherical - currSpherical) * f;
    const glm::vec3 offset = ComputePosition(currSpherical);
    const float len = glm::length(offset);
    if (len < 1e-4f) return;
    const glm::vec3 d = offset / len;
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    // Shifts the node one unit sideways without turning it, so the target sits off centre.
    // Straight above or below, the cross product vanishes and normalising it would give NaN, so
    // there is no shift.
    const glm::vec3 side =
        glm::length(glm::cross(d, up)) > 1e-4f ? glm::normalize(glm::cross(d, up)) : glm::vec3(0);
    auto& t = GetNode().GetTransform();
    t.SetPosition(Target() + offset + side);
    t.LookAt(t.Position() - d, up);
}

void GarageCameraOrbit::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    GarageCamera::ReadFields(f, linker);
    if (f.contains("clampRadius")) clampRadius = engine::JsonVec2(f["clampRadius"]);
    if (f.contains("clampTheta")) clampTheta = engine::JsonVec2(f["clampTheta"]);
    speed = f.value("speed", speed);
}

}  // namespace game
