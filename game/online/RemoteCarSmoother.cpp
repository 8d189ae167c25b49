#include "game/online/RemoteCarSmoother.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

glm::quat Nlerp(const glm::quat& from, const glm::quat& to, float t) {
    // The shorter way round, as the engine's standard interpolation does.
    glm::quat target = glm::dot(from, to) < 0.0f ? -to : to;
    glm::quat mixed = from * (1.0f - t) + target * t;
    const float length = glm::length(mixed);
    return length > 1e-6f ? mixed / length : to;
}

}  // namespace

void RemoteCarSmoother::Reset(const glm::vec3& position, const glm::quat& rotation, double now) {
    position_ = position;
    rotation_ = rotation;
    velocity_ = glm::vec3(0.0f);
    acceleration_ = glm::vec3(0.0f);
    updateTime_ = now;
    hasSample_ = false;
}

bool RemoteCarSmoother::Received(const glm::vec3& position, const glm::quat& rotation,
                                 const glm::vec3& velocity, double now) {
    if (hasSample_ && now - updateTime_ < kOvertakenWindow) {
        // Overtaken datagrams arrive within the link's jitter of the one that overtook them and lie
        // a send interval behind it along its motion; a newer one lies about an interval ahead.
        // Measured from the current sample itself, not from where it extrapolates to: a sample
        // judged against a guess that runs on without bound would be refused for ever after.
        const float speed = glm::length(velocity_);
        if (speed > 2.0f) {
            const float along = glm::dot(position - position_, velocity_ / speed);
            if (along < 0.25f * speed * static_cast<float>(kSendInterval)) return false;
        }
    }
    if (hasSample_) {
        const double dt = now - updateTime_;
        glm::vec3 a(0.0f);
        if (dt > 0.02 && dt < 0.5) a = (velocity - velocity_) / static_cast<float>(dt);
        const float magnitude = glm::length(a);
        if (magnitude > kMaxAcceleration) a *= kMaxAcceleration / magnitude;
        acceleration_ = a;
    }
    position_ = position;
    rotation_ = rotation;
    velocity_ = velocity;
    updateTime_ = now;
    hasSample_ = true;
    return true;
}

void RemoteCarSmoother::SetPathDelay(double seconds) {
    if (seconds == lastMeasuredDelay_ || !(seconds > 0.0 && seconds < 1.0)) return;
    latency_ = lastMeasuredDelay_ < 0.0 ? seconds : latency_ + (seconds - latency_) * 0.25;
    lastMeasuredDelay_ = seconds;
}

double RemoteCarSmoother::Horizon(double now) const {
    return (now - updateTime_) + latency_;
}

glm::vec3 RemoteCarSmoother::TargetPosition(double now) const {
    const float h = static_cast<float>(Horizon(now));
    const float ha = static_cast<float>(std::min<double>(h, kMaxAccelerationHorizon));
    return position_ + velocity_ * h + (0.5f * acceleration_ * ha * ha + acceleration_ * ha * (h - ha));
}

glm::vec3 RemoteCarSmoother::TargetVelocity(double now) const {
    const float ha = static_cast<float>(std::min<double>(Horizon(now), kMaxAccelerationHorizon));
    return velocity_ + acceleration_ * ha;
}

bool RemoteCarSmoother::Step(float dt, double now, Body& body) const {
    if (!Fresh(now)) return false;
    const float k = std::clamp(5.0f * dt, 0.0f, 1.0f);
    // The physics moves the body on by its velocity after this step's pull, so where the body is
    // put now stands for the start of the step: aimed at `now` itself it would end a step ahead.
    const double at = now - dt;
    const glm::vec3 target = TargetPosition(at);
    const glm::vec3 error = target - body.position;
    if (glm::length(error) > kSnapDistance) {
        body.position = target;
        body.velocity = TargetVelocity(at);
    } else {
        body.position += error * k;
        body.velocity += (TargetVelocity(at) - body.velocity) * k;
    }
    body.rotation = Nlerp(body.rotation, rotation_, k);
    // Left below (fell through, or spawned under the road): up to the received height at once.
    if (velocity_.y > -0.01f && position_.y > body.position.y + 2.0f) body.position.y = position_.y;
    return true;
}

}  // namespace game
