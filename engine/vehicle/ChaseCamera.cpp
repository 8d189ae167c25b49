#include "engine/vehicle/ChaseCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/PoseInterpolation.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Layers.h"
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

// Pulled in closer than this (horizontally) to the car's middle, the camera is over the car, so it
// rises to this height above the point it looks at (the car's roof is under a metre above it).
constexpr float kOverRoofWithin = 3.0f;
constexpr float kCastHeight = 1.0f;
constexpr float kStandOff = 0.05f;
// A way out at least this share of the wanted distance long counts as clear; otherwise the camera
// tries these lifts (degrees above its pitch, at most kMaxLiftedPitch) and eases to the chosen one.
constexpr float kMostlyClear = 0.8f;
constexpr float kLifts[] = {20.0f, 40.0f, 60.0f};
constexpr float kMaxLiftedPitch = 80.0f;
constexpr float kLiftRate = 6.0f;  // per second
constexpr float kJumpMetres = 25.0f;
constexpr float kOverRoof = 1.4f;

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

void ChaseCamera::Desired(glm::vec3& position, glm::quat& rotation, glm::vec3& focus) const {
    Node* t = target_.Get();
    // Follow the car where it is drawn (between physics steps), so it does not judder in view.
    glm::vec3 targetPosition;
    glm::quat targetRotation;
    PoseInterpolation::DrawPose(*t, targetPosition, targetRotation);
    const ModeView& v = kViews[static_cast<int>(mode_)];
    float yaw = headingYaw_ + glm::radians(orbitYawDeg_);
    // The camera's way out starts inside the car's cabin (the car itself is passed through), never
    // at road level where the sweep would start in the ground.
    focus = targetPosition + glm::vec3(0, kCastHeight, 0);
    if (mode_ == ViewMode::Hood) {
        position = targetPosition + targetRotation * glm::vec3(0.0f, v.height, 0.4f);
        rotation = targetRotation * glm::angleAxis(glm::radians(orbitYawDeg_), glm::vec3(0, 1, 0)) *
                   glm::angleAxis(glm::radians(-orbitPitchDeg_), glm::vec3(1, 0, 0));
        return;
    }
    float pitch = glm::radians(std::clamp(v.pitchDeg + orbitPitchDeg_, -10.0f, 89.0f));
    glm::vec3 back(-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch));
    float reach =
        mode_ == ViewMode::TopDown ? v.height : std::sqrt(v.distance * v.distance + v.height * v.height);
    const glm::vec3 lookAt = targetPosition + glm::vec3(0, v.lookHeight, 0);
    position = lookAt + back * reach;
    glm::vec3 look = glm::normalize(lookAt - position);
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
        orbitYawDeg_ = std::remainder(orbitYawDeg_, 360.0f);
        OrbitInput::Delta = glm::vec2(0.0f);
        sinceOrbit_ = 0.0f;
    } else {
        sinceOrbit_ += dt;
        if (sinceOrbit_ > orbitReturnDelay && mode_ != ViewMode::TopDown) {
            float k = std::clamp(dt * 2.0f, 0.0f, 1.0f);
            orbitYawDeg_ -= orbitYawDeg_ * k;
            orbitPitchDeg_ -= orbitPitchDeg_ * k;
        }
    }
    if (!t) return;
    auto& tt = t->GetTransform();
    // Follow the way the car travels when it moves fast enough, else the way it faces, so a spinning car
    // does not whip the camera round.
    float faceYaw = YawOf(tt.Forward(), headingYaw_);
    float wantYaw = faceYaw;
    if (auto* rb = t->GetComponent<RigidBody>()) {
        glm::vec3 v = rb->Velocity();
        float fwd = glm::dot(v, tt.Forward());
        if (glm::length(glm::vec2(v.x, v.z)) > 5.0f && fwd > 0.0f) wantYaw = YawOf(v, faceYaw);
    }
    if (snapNext_)
        headingYaw_ = wantYaw;
    else
        headingYaw_ += WrapPi(wantYaw - headingYaw_) * (1.0f - std::exp(-followSharpness * 0.5f * dt));

    glm::vec3 pos;
    glm::quat rot;
    glm::vec3 focus;
    Desired(pos, rot, focus);
    auto& me = GetTransform();
    if (snapNext_ || mode_ == ViewMode::Hood) {
        follow_ = desired_ = pos;
        me.SetPositionAndRotation(mode_ == ViewMode::Hood ? pos : KeepClear(focus, pos, 0.0f), rot);
        snapNext_ = false;
    } else {
        const glm::vec3 followed = Follow(pos, dt);
        const glm::vec3 place = KeepClear(focus, followed, dt);
        // Pulled in, it is aimed at the car from where it stands, so it still looks at it.
        glm::quat aim = rot;
        const glm::vec3 look = focus - place;
        if (glm::length(place - followed) > 1e-3f && glm::length(look) > 0.2f &&
            std::abs(glm::normalize(look).y) < 0.99f)
            aim = glm::quatLookAtLH(glm::normalize(look), glm::vec3(0, 1, 0));
        me.SetPositionAndRotation(place,
                                  glm::slerp(me.Rotation(), aim, 1.0f - std::exp(-followSharpness * dt)));
    }
    if (auto* cam = GetNode().GetComponent<Camera>()) {
        float speedKmh = 0.0f;
        if (auto* rb = t->GetComponent<RigidBody>()) speedKmh = glm::length(rb->Velocity()) * 3.6f;
        float want = baseFieldOfView + speedFieldOfView * std::clamp(speedKmh / 200.0f, 0.0f, 1.0f);
        float k = std::clamp(dt * 2.0f, 0.0f, 1.0f);
        cam->SetFieldOfViewDegrees(cam->FieldOfViewDegrees() + (want - cam->FieldOfViewDegrees()) * k);
    }
}

glm::vec3 ChaseCamera::Follow(const glm::vec3& desired, float dt) {
    // x' = sharpness * (desired - x) with `desired` moving at a steady velocity over the frame: the
    // lag e = desired - x goes to v / sharpness as e(t) = v / s + (e0 - v / s) * exp(-s t). Solving it
    // exactly, rather than stepping it, is what makes the lag the same at every frame rate.
    if (!(dt > 0.0f) || !(followSharpness > 0.0f)) return follow_;
    // A jump no car drives (a spawn, a reset) is followed at once: trailing it, the camera would
    // sweep across the map and stop against whatever lies between.
    if (glm::length(desired - desired_) > kJumpMetres) {
        follow_ = desired_ = desired;
        return follow_;
    }
    const glm::vec3 velocity = (desired - desired_) / dt;
    const glm::vec3 steady = velocity / followSharpness;
    const glm::vec3 lag = desired_ - follow_;
    const glm::vec3 next = steady + (lag - steady) * std::exp(-followSharpness * dt);
    desired_ = desired;
    follow_ = desired - next;
    return follow_;
}

glm::vec3 ChaseCamera::KeepClear(const glm::vec3& focus, const glm::vec3& wanted, float dt) {
    const glm::vec3 way = wanted - focus;
    const float length = glm::length(way);
    if (!(length > 1e-3f)) return wanted;
    RaycastOptions o;
    // Loose parts and the ball fly through the view now and then; the camera does not jump for them.
    o.layerMask =
        ~(Layers::Mask(Layers::UI) | Layers::Mask(Layers::Detachables) | Layers::Mask(Layers::Ball));
    if (Node* t = target_.Get()) o.ignoreBody = t->GetComponent<RigidBody>();
    RaycastHit hit;
    // How far the camera may go from the focus along `dir`: a little short of touching, so a rise
    // from there does not start against the obstacle.
    auto clear = [&](const glm::vec3& dir) {
        return Physics::SphereCast(focus, clearance, dir, length, hit, o)
                   ? std::max(0.0f, hit.distance - kStandOff)
                   : length;
    };
    const glm::vec3 dir0 = way / length;
    const glm::vec2 flat(dir0.x, dir0.z);
    const float pitch0 = std::asin(std::clamp(dir0.y, -1.0f, 1.0f));
    auto tilted = [&](float liftDeg) {
        if (glm::length(flat) < 1e-3f) return dir0;
        const float p = std::min(pitch0 + glm::radians(liftDeg), glm::radians(kMaxLiftedPitch));
        const glm::vec2 h = glm::normalize(flat) * std::cos(p);
        return glm::vec3(h.x, std::sin(p), h.y);
    };
    // Blocked behind (a wall, a car), the way out is looked for higher up: over a low wall or a car
    // the camera keeps its distance and looks down instead of closing in on the roof.
    float want = 0.0f;
    if (clear(dir0) < kMostlyClear * length) {
        float best = clear(dir0);
        for (float lift : kLifts) {
            const float d = clear(tilted(lift));
            if (d >= kMostlyClear * length) {
                want = lift;
                break;
            }
            if (d > best) best = d, want = lift;
        }
    }
    lift_ = dt > 0.0f ? lift_ + (want - lift_) * (1.0f - std::exp(-kLiftRate * dt)) : want;
    const glm::vec3 dir = tilted(lift_);
    glm::vec3 place = focus + dir * clear(dir);
    // Pulled in over the followed car all the same, the camera rises to look over its roof rather
    // than sit in its cabin, as far as a ceiling lets it.
    const float back = glm::length(glm::vec2(place.x - focus.x, place.z - focus.z));
    if (back < kOverRoofWithin) {
        const float rise = focus.y + kOverRoof - place.y;
        if (rise > 0.0f) {
            const float up =
                Physics::SphereCast(place, clearance, glm::vec3(0, 1, 0), rise, hit, o) ? hit.distance : rise;
            place.y += up;
        }
    }
    return place;
}

void ChaseCamera::ReadFields(const Json& f, TemplateLinker&) {
    horizontalOrbitSpeed = f.value("horizontalOrbitSpeed", horizontalOrbitSpeed);
    verticalOrbitSpeed = f.value("verticalOrbitSpeed", verticalOrbitSpeed);
    baseFieldOfView = f.value("fieldOfView", baseFieldOfView);
    speedFieldOfView = f.value("speedFieldOfView", speedFieldOfView);
    followSharpness = f.value("followSharpness", followSharpness);
    clearance = f.value("clearance", clearance);
    SetMode(static_cast<ViewMode>(f.value("mode", 0)));
}

}  // namespace engine
