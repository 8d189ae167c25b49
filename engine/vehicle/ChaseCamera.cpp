/*
 * Keeps a smoothed heading plus the player's orbit offsets, and derives the camera's pose from
 * them once per frame. The order matters: orbit input first, then the heading, then the desired
 * pose, and last the easing of transform and field of view. Changing target or mode only raises
 * snapNext_, which the next late update with a live target consumes by jumping instead of easing.
 */
#include "engine/vehicle/ChaseCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/PoseInterpolation.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace engine {

DORVEK_COMPONENT(ChaseCamera);

bool ChaseCamera::OrbitInput::Active = false;
glm::vec2 ChaseCamera::OrbitInput::Delta{0.0f};

namespace {
struct ModeView {
    float distance, height, pitchDeg, lookHeight;
};
// Indexed by the ViewMode value, so the rows must keep the enum's order, with one for each mode
// before Count.
constexpr ModeView kViews[] = {
    {6.0f, 2.2f, 10.0f, 1.0f},   // Chase
    {10.0f, 3.8f, 14.0f, 1.0f},  // FarChase
    {0.0f, 1.25f, 0.0f, 0.0f},   // Hood
    {0.0f, 28.0f, 85.0f, 0.0f},  // TopDown
};

// Yaw runs from +Z towards +X, so a forward of (1, 0, 0) gives a quarter turn. A nearly vertical
// direction has no heading and returns the fallback.
float YawOf(const glm::vec3& forward, float fallback) {
    glm::vec2 f(forward.x, forward.z);
    return glm::length(f) > 1e-3f ? std::atan2(f.x, f.y) : fallback;
}

// Makes a heading difference take the short way round: 350 degrees becomes -10.
float WrapPi(float a) {
    while (a > 3.14159265f) a -= 6.2831853f;
    while (a < -3.14159265f) a += 6.2831853f;
    return a;
}
}  // namespace

void ChaseCamera::SetTarget(Node* target) {
    target_ = target ? HandleOf(target) : Handle<Node>();
    snapNext_ = true;
}

void ChaseCamera::SetMode(ViewMode mode) {
    // Any integer may be cast in from data; values out of range become Chase, which keeps the
    // kViews lookup in bounds.
    int m = static_cast<int>(mode);
    mode_ = static_cast<ViewMode>(m >= 0 && m < static_cast<int>(ViewMode::Count) ? m : 0);
    snapNext_ = true;
}

void ChaseCamera::NextViewMode() {
    SetMode(static_cast<ViewMode>((static_cast<int>(mode_) + 1) % static_cast<int>(ViewMode::Count)));
}

void ChaseCamera::Snap() {
    snapNext_ = true;
}

// Needs a live target; OnLateUpdate checks that before calling.
void ChaseCamera::Desired(glm::vec3& position, glm::quat& rotation) const {
    Node* t = target_.Get();
    // Follow the car where it is drawn (between physics steps), so it does not judder in view.
    glm::vec3 targetPosition;
    glm::quat targetRotation;
    PoseInterpolation::DrawPose(*t, targetPosition, targetRotation);
    const ModeView& v = kViews[static_cast<int>(mode_)];
    float yaw = headingYaw_ + glm::radians(orbitYawDeg_);
    if (mode_ == ViewMode::Hood) {
        position = targetPosition + targetRotation * glm::vec3(0.0f, v.height, 0.4f);
        rotation = targetRotation * glm::angleAxis(glm::radians(orbitYawDeg_), glm::vec3(0, 1, 0)) *
                   glm::angleAxis(glm::radians(-orbitPitchDeg_), glm::vec3(1, 0, 0));
        return;
    }
    // The upper limit stops an orbit from tipping the view over the top: TopDown's 85 plus a 60
    // degree orbit stays at 89.
    float pitch = glm::radians(std::clamp(v.pitchDeg + orbitPitchDeg_, -10.0f, 89.0f));
    glm::vec3 focus = targetPosition + glm::vec3(0, v.lookHeight, 0);
    glm::vec3 back(-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch));
    // Distance and height only set the length of the arm; the pitch decides how high the camera
    // sits. Chase gives about 6.39 m, which at 10 degrees is 1.11 m above the focus.
    float reach =
        mode_ == ViewMode::TopDown ? v.height : std::sqrt(v.distance * v.distance + v.height * v.height);
    position = focus + back * reach;
    glm::vec3 look = glm::normalize(focus - position);
    // Looking almost straight down, world up is nearly parallel to the view and cannot fix its
    // roll, so the heading serves as up.
    glm::vec3 up = std::abs(look.y) > 0.99f ? glm::vec3(std::sin(yaw), 0, std::cos(yaw)) : glm::vec3(0, 1, 0);
    rotation = glm::quatLookAtLH(look, up);
}

void ChaseCamera::OnLateUpdate() {
    Node* t = target_.Get();
    float dt = Time::DeltaTime();
    // Orbit input: drag sideways swings the view round the car, up and down tilts it.
    if (OrbitInput::Active) {
        orbitYawDeg_ += OrbitInput::Delta.x * horizontalOrbitSpeed;
        orbitPitchDeg_ -= OrbitInput::Delta.y * verticalOrbitSpeed;
        orbitPitchDeg_ = std::clamp(orbitPitchDeg_, -20.0f, 60.0f);
        // Kept within half a turn so the later return unwinds the short way: 270 becomes -90.
        orbitYawDeg_ = std::remainder(orbitYawDeg_, 360.0f);
        sinceOrbit_ = 0.0f;
    } else {
        sinceOrbit_ += dt;
        if (sinceOrbit_ > orbitReturnDelay && mode_ != ViewMode::TopDown) {
            float k = std::clamp(dt * 2.0f, 0.0f, 1.0f);
            orbitYawDeg_ -= orbitYawDeg_ * k;
            orbitPitchDeg_ -= orbitPitchDeg_ * k;
        }
    }
    // Orbit state has already advanced by here, and a requested snap stays pending until there is
    // a target.
    if (!t) return;
    auto& tt = t->GetTransform();
    // Follow the way the car travels when it moves fast enough, else the way it faces, so a spinning car
    // does not whip the camera round.
    float faceYaw = YawOf(tt.Forward(), headingYaw_);
    float wantYaw = faceYaw;
    if (auto* rb = t->GetComponent<RigidBody>()) {
        glm::vec3 v = rb->Velocity();
        float fwd = glm::dot(v, tt.Forward());
        // Reversing keeps the facing yaw; following the velocity then would swing the camera to
        // the car's front.
        if (glm::length(glm::vec2(v.x, v.z)) > 5.0f && fwd > 0.0f) wantYaw = YawOf(v, faceYaw);
    }
    // The flag is cleared only once the pose is set below, so heading and position jump in the
    // same frame.
    if (snapNext_)
        headingYaw_ = wantYaw;
    else
        headingYaw_ += WrapPi(wantYaw - headingYaw_) * std::clamp(dt * followSharpness * 0.5f, 0.0f, 1.0f);

    glm::vec3 pos;
    glm::quat rot;
    Desired(pos, rot);
    auto& me = GetTransform();
    // The bonnet view is fixed rigidly to the car, since easing would let it trail behind the
    // body.
    if (snapNext_ || mode_ == ViewMode::Hood) {
        me.SetPositionAndRotation(pos, rot);
        snapNext_ = false;
    } else {
        float k = std::clamp(dt * followSharpness, 0.0f, 1.0f);
        me.SetPositionAndRotation(me.Position() + (pos - me.Position()) * k,
                                  glm::slerp(me.Rotation(), rot, k));
    }
    if (auto* cam = GetNode().GetComponent<Camera>()) {
        float speedKmh = 0.0f;
        if (auto* rb = t->GetComponent<RigidBody>()) speedKmh = glm::length(rb->Velocity()) * 3.6f;
        // With the defaults, 100 km/h asks for 67.5 degrees.
        float want = baseFieldOfView + speedFieldOfView * std::clamp(speedKmh / 200.0f, 0.0f, 1.0f);
        float k = std::clamp(dt * 2.0f, 0.0f, 1.0f);
        cam->SetFieldOfViewDegrees(cam->FieldOfViewDegrees() + (want - cam->FieldOfViewDegrees()) * k);
    }
}

void ChaseCamera::ReadFields(const Json& f, TemplateLinker&) {
    horizontalOrbitSpeed = f.value("horizontalOrbitSpeed", horizontalOrbitSpeed);
    verticalOrbitSpeed = f.value("verticalOrbitSpeed", verticalOrbitSpeed);
    baseFieldOfView = f.value("fieldOfView", baseFieldOfView);
    speedFieldOfView = f.value("speedFieldOfView", speedFieldOfView);
    followSharpness = f.value("followSharpness", followSharpness);
    // Unlike the fields above, a missing mode does not keep the current one but selects Chase.
    SetMode(static_cast<ViewMode>(f.value("mode", 0)));
}

}  // namespace engine
