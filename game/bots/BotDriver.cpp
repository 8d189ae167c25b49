#include "game/bots/BotDriver.h"

#include <algorithm>
#include <cmath>

namespace game::bots {

namespace {

constexpr float kAcceleration = 6.0f;              // m/s^2
constexpr float kTurnRate = glm::radians(110.0f);  // rad/s at full lock
constexpr float kLead = 0.6f;                      // radians ahead on the circle the car aims for

float WrapAngle(float a) {
    while (a > glm::pi<float>()) a -= glm::two_pi<float>();
    while (a < -glm::pi<float>()) a += glm::two_pi<float>();
    return a;
}

}  // namespace

BotDriver::BotDriver(BotSkill skill, float orbitRadius, float startPhase)
    : traits_(TraitsOf(skill)), radius_(orbitRadius), phase_(startPhase) {}

void BotDriver::SeePlayer(double time, const glm::vec3& position) {
    seen_.emplace_back(time, position);
    // Keep what the reaction time still needs, plus one older sample to fall back on.
    while (seen_.size() > 2 && seen_[1].first <= time - traits_.reactionSeconds) seen_.pop_front();
}

void BotDriver::PlaceBeside(const glm::vec3& anchor) {
    position_ = anchor + glm::vec3(std::sin(phase_), 0.0f, std::cos(phase_)) * radius_;
    // Tangent to the circle, so it drives off along it.
    yaw_ = phase_ + glm::half_pi<float>();
    speed_ = 0.0f;
}

void BotDriver::Park() {
    seen_.clear();
    anchor_.reset();
    speed_ = 0.0f;
}

bool BotDriver::Step(double time, float dt) {
    // The newest position at least the reaction time old (or the oldest we have).
    std::optional<glm::vec3> target;
    for (const auto& [t, p] : seen_) {
        if (t <= time - traits_.reactionSeconds || !target) target = p;
    }
    if (!target) return false;
    if (!anchor_) {
        anchor_ = *target;
        PlaceBeside(*anchor_);
    }
    anchor_ = *target;

    const glm::vec3 offset = position_ - *anchor_;
    if (glm::length(glm::vec2(offset.x, offset.z)) > kMaxDistance) {
        PlaceBeside(*anchor_);
        ++recoveries_;
    }

    const float around = std::atan2(offset.x, offset.z);
    const glm::vec3 aim =
        *anchor_ + glm::vec3(std::sin(around + kLead), 0.0f, std::cos(around + kLead)) * radius_;
    const float wanted = std::atan2(aim.x - position_.x, aim.z - position_.z);
    const float error = WrapAngle(wanted - yaw_);
    steer_ = std::clamp(error / (kTurnRate * 0.25f), -1.0f, 1.0f);
    yaw_ = WrapAngle(yaw_ + steer_ * kTurnRate * dt);

    // Ease off in tight turns, as a driver would.
    const float top = traits_.topSpeedKmh / 3.6f * (1.0f - 0.5f * std::fabs(steer_));
    speed_ = speed_ < top ? std::min(top, speed_ + kAcceleration * dt)
                          : std::max(top, speed_ - kAcceleration * dt);

    position_ += glm::vec3(std::sin(yaw_), 0.0f, std::cos(yaw_)) * speed_ * dt;
    position_.y = anchor_->y;
    return true;
}

RoomPayloads::Motion BotDriver::Motion() const {
    RoomPayloads::Motion m;
    const glm::vec3 forward(std::sin(yaw_), 0.0f, std::cos(yaw_));
    m.position = position_;
    m.rotation = glm::angleAxis(yaw_, glm::vec3(0.0f, 1.0f, 0.0f));
    m.velocity = forward * speed_;
    std::uint8_t inputs = RoomPayloads::Throttle | RoomPayloads::Direction_Forward;
    if (steer_ < -0.01f) inputs |= RoomPayloads::Steer_Left;
    if (steer_ > 0.01f) inputs |= RoomPayloads::Steer_Right;
    m.inputs = inputs;
    return m;
}

}  // namespace game::bots
