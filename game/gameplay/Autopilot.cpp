#include "game/gameplay/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"

namespace game {

DORVEK_COMPONENT(Autopilot);

namespace {
constexpr float kMaxSteerDegrees = 32.0f;  // the wheel angle at full lock, roughly
constexpr float kStuckKmh = 3.0f;
constexpr float kStuckSeconds = 1.2f;
constexpr float kBackOutSeconds = 1.4f;
constexpr float kFlippedSeconds = 1.5f;
// Slower than this a car barely moves on; a target it can reach at all is approached at least so fast.
constexpr float kCrawlKmh = 8.0f;

float HorizontalAngleDegrees(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec2 u(a.x, a.z), v(b.x, b.z);
    if (glm::length(u) < 1e-4f || glm::length(v) < 1e-4f) return 0.0f;
    const float c = glm::dot(glm::normalize(u), glm::normalize(v));
    return glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f)));
}
}  // namespace

float Autopilot::CornerSpeed(const glm::vec3& from, const glm::vec3& target, const glm::vec3& next,
                             const Options& o) {
    if (o.fullThrottle) return o.maxSpeedKmh;
    const float turn = HorizontalAngleDegrees(target - from, next - target);
    const float k = std::clamp(turn / 90.0f, 0.0f, 1.5f);
    return std::max(o.cornerSpeedKmh * 0.6f, o.maxSpeedKmh + (o.cornerSpeedKmh - o.maxSpeedKmh) * k);
}

float Autopilot::ReachSpeedKmh(const glm::vec3& local, float slack, float maxKmh,
                               const std::function<float(float)>& radiusAt) {
    // Within `slack` to the side, going straight on is close enough.
    const float side = std::abs(local.x);
    if (side <= slack) return maxKmh;
    // The widest circle, starting straight ahead of the car, that passes within `slack` of the target. A
    // target above or below the car (round a loop, up a ramp) is reached by the road's own curve, not
    // by steering: its height counts as distance ahead.
    const float through = (glm::dot(local, local) - slack * slack) / (2.0f * (side - slack));
    if (radiusAt(maxKmh) <= through) return maxKmh;
    if (radiusAt(0.0f) > through) return 0.0f;
    float lo = 0.0f, hi = maxKmh;  // radiusAt(lo) fits, radiusAt(hi) does not
    for (int i = 0; i < 12; ++i) {
        const float mid = 0.5f * (lo + hi);
        (radiusAt(mid) <= through ? lo : hi) = mid;
    }
    return lo;
}

Autopilot::Inputs Autopilot::Decide(const glm::vec3& position, const glm::quat& rotation, float speedKmh,
                                    const glm::vec3& target, const glm::vec3& next, bool last,
                                    const Options& o, float reachKmh) {
    Inputs in;
    const glm::vec3 local = glm::inverse(rotation) * (target - position);
    const float heading = glm::degrees(std::atan2(local.x, local.z));  // right is positive
    in.steer = std::clamp(heading / kMaxSteerDegrees, -1.0f, 1.0f);
    if (reachKmh <= 0.0f && speedKmh < 12.0f) {
        // Inside even the tightest circle: back up with the wheel the other way, so the nose swings
        // round towards the target; slowly, as a driver would.
        in.steer = heading >= 0.0f ? -1.0f : 1.0f;
        in.brake = speedKmh < 8.0f ? 1.0f : 0.0f;
        return in;
    }

    const float distance = glm::length(target - position);
    float wanted = last ? o.finalSpeedKmh : CornerSpeed(position, target, next, o);
    // Far from the waypoint the car may go faster and still brake in time (about 7 m/s^2).
    const float wantedMs = wanted / 3.6f;
    const float reachable =
        std::sqrt(wantedMs * wantedMs + 2.0f * 7.0f * std::max(0.0f, distance - 4.0f)) * 3.6f;
    wanted = std::min(o.maxSpeedKmh, reachable);
    // Facing away from the target: turn at a walking pace first.
    const float off = std::abs(heading);
    if (!o.fullThrottle && off > 50.0f) wanted = std::min(wanted, o.cornerSpeedKmh * 0.6f);
    // Full throttle too: a target the car's circle cannot pass through at this speed is only orbited.
    wanted = std::min(wanted, std::max(reachKmh, kCrawlKmh));
    if (last && distance < 3.0f && o.finalSpeedKmh <= 0.0f) wanted = 0.0f;

    if (o.handBrakeInTurns && std::abs(in.steer) > 0.6f && speedKmh > 35.0f) in.handBrake = 1.0f;
    if (speedKmh > wanted + 6.0f) {
        in.brake = std::clamp((speedKmh - wanted) / 25.0f, 0.3f, 1.0f);
    } else if (wanted > 0.5f) {
        in.throttle = o.fullThrottle ? 1.0f : std::clamp((wanted - speedKmh) / 12.0f, 0.35f, 1.0f);
        if (o.boost && off < 10.0f && wanted >= o.maxSpeedKmh - 1.0f) in.boost = 1.0f;
    } else {
        in.brake = speedKmh > 1.0f ? 1.0f : 0.0f;
        in.handBrake = speedKmh <= 1.0f ? 1.0f : 0.0f;
    }
    return in;
}

void Autopilot::DriveTo(const glm::vec3& target, const Options& options) {
    Follow({target}, options);
}

void Autopilot::Follow(std::vector<glm::vec3> waypoints, const Options& options) {
    waypoints_ = std::move(waypoints);
    options_ = options;
    index_ = 0;
    holding_ = false;
    start_ = GetTransform().Position();
    arrived_ = waypoints_.empty();
    active_ = !waypoints_.empty();
    stuckSeconds_ = backOutSeconds_ = flippedSeconds_ = 0.0f;
}

void Autopilot::Stop() {
    active_ = false;
    holding_ = true;
    Apply(Inputs{0.0f, 0.0f, 0.0f, 1.0f, 0.0f});
}

void Autopilot::Release() {
    active_ = false;
    holding_ = false;
    Apply(Inputs{});
}

bool Autopilot::IsDriving(const engine::Node& car) {
    auto* a = const_cast<engine::Node&>(car).GetComponentInParent<Autopilot>();
    return a != nullptr && a->IsActiveAndEnabled() && a->Active();
}

engine::CarController* Autopilot::Car() const {
    return GetNode().GetComponent<engine::CarController>();
}

void Autopilot::Apply(const Inputs& in) {
    engine::CarController* car = Car();
    if (car == nullptr) return;
    car->SetThrottle(in.throttle);
    car->SetBrake(in.brake);
    car->SetSteer(in.steer);
    car->SetHandBrake(in.handBrake);
    car->SetBoost(in.boost);
}

void Autopilot::OnFixedUpdate() {
    engine::CarController* car = Car();
    if (car == nullptr) return;
    if (holding_ && !active_) {
        // Stand still: brake while rolling (at rest the pedal would reverse), hand brake on.
        Apply(Inputs{0.0f, car->Speed() > 2.0f ? 1.0f : 0.0f, 0.0f, 1.0f, 0.0f});
        return;
    }
    if (!active_) return;
    const float dt = engine::Time::FixedDeltaTime();
    const glm::vec3 pos = GetTransform().Position();
    const glm::quat rot = GetTransform().Rotation();
    const float speed = car->Speed();

    // Reached (or passed) the waypoint: aim at the next.
    while (index_ < waypoints_.size()) {
        const glm::vec3 target = waypoints_[index_];
        bool reached = glm::length(target - pos) < options_.arriveRadius;
        if (!reached) {
            // Passed the waypoint along the route just beside its circle: circling back for it would
            // be worse than going on.
            const glm::vec3 from = index_ > 0 ? waypoints_[index_ - 1] : start_;
            const glm::vec3 d = target - from;
            if (glm::length(d) > 1e-3f)
                reached = glm::dot(pos - target, glm::normalize(d)) > 0.0f &&
                          glm::length(target - pos) < options_.arriveRadius * 1.6f;
        }
        if (!reached) break;
        ++index_;
    }
    if (index_ >= waypoints_.size()) {
        arrived_ = true;
        if (options_.finalSpeedKmh <= 0.0f) {
            Stop();
        } else {
            active_ = false;  // coast on
            Apply(Inputs{});
        }
        return;
    }

    // Upside down for a while: ask for the reset point.
    const glm::vec3 up = rot * glm::vec3(0.0f, 1.0f, 0.0f);
    flippedSeconds_ = (up.y < 0.25f && car->IsGrounded() == false && speed < 10.0f) || up.y < -0.2f
                          ? flippedSeconds_ + dt
                          : 0.0f;
    if (flippedSeconds_ > kFlippedSeconds && speed < 10.0f) {
        flippedSeconds_ = 0.0f;
        car->ResetToLastPosition();
        return;
    }

    if (backOutSeconds_ > 0.0f) {
        backOutSeconds_ -= dt;
        Apply(Inputs{0.0f, 1.0f, backOutSteer_, 0.0f, 0.0f});
        return;
    }
    const bool last = index_ + 1 >= waypoints_.size();
    const glm::vec3 target = waypoints_[index_];
    const glm::vec3 next = last ? target : waypoints_[index_ + 1];
    Options options = options_;
    if (speedCapKmh_ > 0.0f) {
        options.maxSpeedKmh = std::min(options.maxSpeedKmh, speedCapKmh_);
        options.cornerSpeedKmh = std::min(options.cornerSpeedKmh, speedCapKmh_);
        options.finalSpeedKmh = std::min(options.finalSpeedKmh, speedCapKmh_);
    }
    // Circles drawn a quarter wider than the geometry says: the wheel takes a moment to turn.
    const glm::vec3 local = glm::inverse(rot) * (target - pos);
    const float slack = 0.35f * options.arriveRadius;
    const float reach = ReachSpeedKmh(local, slack, std::max(options.maxSpeedKmh, speed), [car](float kmh) {
        const float ms = kmh / 3.6f;
        return 1.25f * std::max(car->TightestTurnRadius(kmh), ms * ms / car->CorneringGrip());
    });
    Inputs in = Decide(pos, rot, speed, target, next, last, options, reach);

    // Pushing but not moving: back out, wheels turned away from where we wanted to go.
    stuckSeconds_ = (in.throttle > 0.2f && speed < kStuckKmh) ? stuckSeconds_ + dt : 0.0f;
    if (stuckSeconds_ > kStuckSeconds) {
        stuckSeconds_ = 0.0f;
        // Stuck again soon after backing out: the same way did not work, so back out further the
        // other way round.
        const double now = engine::Time::GameTime();
        const bool again = now - lastBackOut_ < 6.0;
        backOutSeconds_ = again ? kBackOutSeconds * 1.8f : kBackOutSeconds;
        backOutSteer_ = again ? -backOutSteer_ : (in.steer >= 0.0f ? -1.0f : 1.0f);
        lastBackOut_ = now;
        ++backOuts_;
    }
    Apply(in);
}

}  // namespace game
