/*
 * Lays shake, pull-back and extra field of view over the camera's view, and lifts them off again
 * before the next frame builds on it. OnLateUpdate works out the effects and adds them; OnUpdate
 * calls TakeOff, which subtracts exactly what was recorded. The applied members must therefore
 * match what is in the transform and camera at that moment.
 */
#include "engine/vehicle/CameraPunch.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/ChaseCamera.h"

namespace engine {

DORVEK_COMPONENT(CameraPunch);

namespace {
CameraPunch*& CurrentPunch() {
    static CameraPunch* current = nullptr;
    return current;
}
}  // namespace

CameraPunch* CameraPunch::Current() {
    return CurrentPunch();
}

void CameraPunch::OnEnable() {
    CurrentPunch() = this;
}

void CameraPunch::OnDisable() {
    // Everything lent out is taken back: the view, the time scale, and the crash callback, which
    // holds `this`.
    TakeOff();
    EndSlowLook();
    Follow(nullptr);
    // Another punch may have been enabled since and must stay current.
    if (CurrentPunch() == this) CurrentPunch() = nullptr;
}

void CameraPunch::Shake(float amount) {
    // A NaN would pass through the clamp and stay in the trauma for good.
    if (!std::isfinite(amount)) return;
    trauma_ = std::clamp(trauma_ + amount, 0.0f, 1.0f);
}

void CameraPunch::SlowLook(float seconds, float scale) {
    // Written as negations so that NaN is refused along with zero and negative values.
    if (!(seconds > 0.0f) || !(scale > 0.0f)) return;
    Time::SetTimeScale(std::min(1.0f, scale));
    slowUntil_ = Time::RealtimeSinceStartup() + seconds;
}

void CameraPunch::EndSlowLook() {
    // Leaves the time scale alone unless a slow look is running.
    if (slowUntil_ <= 0.0) return;
    slowUntil_ = 0.0;
    Time::SetTimeScale(1.0f);
}

void CameraPunch::Follow(CarController* car) {
    auto* old = static_cast<CarController*>(followed_.Get());
    if (old == car) return;
    if (old != nullptr && crashToken_ != 0) old->OnCrash.Remove(crashToken_);
    crashToken_ = 0;
    followed_ = car != nullptr ? HandleOf<Component>(car) : Handle<Component>();
    if (car == nullptr) return;
    crashToken_ = car->OnCrash.Add([this](const Collision& c) {
        // Impulse over the step gives force: 3000 over 0.02 s is 150000 N, a quarter of the
        // default 600000, so it adds 0.25.
        const float strength = glm::length(c.impulse) / std::max(1e-4f, Time::FixedDeltaTime());
        Shake(std::clamp(strength / crashForForFullShake, 0.2f, 0.8f));
    });
}

void CameraPunch::TakeOff() {
    // Back to where the chase camera left the view, before it takes its next step from there.
    auto& t = GetTransform();
    t.SetPositionAndRotation(t.Position() - appliedOffset_, t.Rotation() * glm::inverse(appliedTilt_));
    if (auto* cam = GetNode().GetComponent<Camera>())
        cam->SetFieldOfViewDegrees(cam->FieldOfViewDegrees() - appliedFov_);
    // Zeroed so that a second call changes nothing.
    appliedOffset_ = glm::vec3(0.0f);
    appliedTilt_ = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    appliedFov_ = 0.0f;
}

void CameraPunch::OnUpdate() {
    TakeOff();
}

void CameraPunch::OnLateUpdate() {
    if (slowUntil_ > 0.0 && Time::RealtimeSinceStartup() >= slowUntil_) EndSlowLook();
    auto* chase = GetNode().GetComponent<ChaseCamera>();
    Node* target = chase != nullptr ? chase->Target() : nullptr;
    auto* car = target != nullptr ? target->GetComponent<CarController>() : nullptr;
    Follow(car);
    // Real time, so the shake fades at its usual pace during a slow look.
    const float dt = Time::UnscaledDeltaTime();
    trauma_ = std::max(0.0f, trauma_ - shakeFadePerSecond * dt);
    const bool nitro = car != nullptr && car->NitroActive();
    // A frame of 0.05 s closes a fifth of the gap; the upper limit stops a long frame from
    // overshooting.
    const float ease = std::clamp(dt * 4.0f, 0.0f, 1.0f);
    fov_ += ((nitro ? nitroFieldOfView : 0.0f) - fov_) * ease;
    pull_ += ((nitro ? nitroPullBack : 0.0f) - pull_) * ease;
    if (target == nullptr) return;

    // Shake grows with the square of the trauma, so small knocks barely move the view; smooth noise
    // from a few unrelated frequencies, so it judders without repeating.
    const float s = trauma_ * trauma_;
    const auto time = static_cast<float>(Time::RealtimeSinceStartup());
    auto noise = [time](float a, float b) {
        return 0.6f * std::sin(time * a) + 0.4f * std::sin(time * b + 1.3f);
    };
    auto& t = GetTransform();
    // The noise stays within one, so at trauma 0.5 the default shake moves each axis by at most
    // 0.35 * 0.25, about 0.09 m.
    appliedOffset_ =
        t.Rotation() * glm::vec3(noise(37.0f, 61.0f), noise(43.0f, 71.0f), 0.0f) * (shakeMetres * s) -
        t.Forward() * pull_;
    appliedTilt_ = glm::angleAxis(glm::radians(noise(29.0f, 53.0f) * shakeDegrees * s), glm::vec3(0, 0, 1));
    t.SetPositionAndRotation(t.Position() + appliedOffset_, t.Rotation() * appliedTilt_);
    if (auto* cam = GetNode().GetComponent<Camera>()) {
        // Recorded only when there is a camera to change, so TakeOff has nothing to undo
        // otherwise.
        appliedFov_ = fov_;
        cam->SetFieldOfViewDegrees(cam->FieldOfViewDegrees() + appliedFov_);
    }
}

void CameraPunch::ReadFields(const Json& f, TemplateLinker&) {
    shakeMetres = f.value("shakeMetres", shakeMetres);
    shakeDegrees = f.value("shakeDegrees", shakeDegrees);
    nitroFieldOfView = f.value("nitroFieldOfView", nitroFieldOfView);
    nitroPullBack = f.value("nitroPullBack", nitroPullBack);
}

}  // namespace engine
