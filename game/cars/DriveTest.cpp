/*
 * Drives a factory-built car through scripted manoeuvres on a track made in code, measures how it
 * behaves and judges the figures. RunDriveTest picks the car and upgrades, DriveTest::Run builds
 * the track and steps the engine by hand, and DriveTestFigures formats and checks what was
 * measured. Each manoeuvre starts with the place lambda, which clears the controls and lets the
 * car settle, so one test does not leak into the next. Drift and jump come from a local
 * PlayerStats that LocalCarDuties::statsTarget points to during the run, so the previous target
 * must be back before Run returns.
 */
#include "game/cars/DriveTest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/VehicleWheel.h"
#include "game/cars/Car.h"
#include "game/cars/CarUpgradeMapping.h"
#include "game/cars/Factory.h"
#include "game/cars/LocalCarDuties.h"
#include "game/records/CarsConfig.h"
#include "game/records/PlayerStats.h"

namespace game {

namespace {

constexpr float kPi = 3.14159265f;

// Returns an empty collider on the Road layer; Quad adds the geometry afterwards.
engine::MeshCollider* Mesh(engine::Node* parent, const char* name) {
    auto n = engine::Node::Create(name, parent);
    n->SetLayer(engine::Layers::Road);
    return n->AddComponent<engine::MeshCollider>();
}

void Quad(engine::MeshCollider* m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    // a b c d counter-clockwise seen from above (the side that faces up)
    auto base = static_cast<std::uint32_t>(m->vertices.size());
    m->vertices.insert(m->vertices.end(), {a, b, c, d});
    // Both triangles run against the order of the corners and share the edge a to c: with base 4
    // they are 4 6 5 and 4 7 6. Passing the corners the other way round would turn the face over.
    m->indices.insert(m->indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

// Advances the whole engine by n fixed steps, so the figures depend on simulated time and not on
// how fast the machine runs.
void Steps(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Step(engine::Time::FixedDeltaTime());
}

std::string Format(const char* name, float v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s = %.3f", name, static_cast<double>(v));
    return buf;
}

}  // namespace

// Flat up to curveInner, then a straight slope: with the defaults the outer edge at 72 m is 22 *
// tan(15 deg), about 5.9 m high.
float TestTrack::CurveHeight(float radius) const {
    return std::max(0.0f, radius - curveInner) * std::tan(glm::radians(curveBankDeg));
}

TestTrack DriveTest::BuildTrack(engine::Node* parent) {
    TestTrack track;
    auto root = engine::Node::Create("TestTrack", parent);
    track.root = root.get();

    // Flat road: two triangles, 6 km across.
    const float l = 3000.0f;
    Quad(Mesh(track.root, "Ground"), {-l, 0, -l}, {-l, 0, l}, {l, 0, l}, {l, 0, -l});

    // Kicker ramp: a wedge rising along +z that ends in a drop.
    auto* ramp = Mesh(track.root, "Ramp");
    const float x0 = track.rampApproach.x - 6.0f, x1 = track.rampApproach.x + 6.0f;
    const float z0 = track.rampStartZ, z1 = track.rampStartZ + track.rampLength, h = track.rampHeight;
    // The sloping face climbs 2.5 m over 25 m with the default sizes, about 5.7 degrees.
    Quad(ramp, {x0, 0, z0}, {x0, h, z1}, {x1, h, z1}, {x1, 0, z0});
    // The vertical end face, turned towards +z, where the car drops off.
    Quad(ramp, {x0, h, z1}, {x0, 0, z1}, {x1, 0, z1}, {x1, h, z1});

    // Banked curve: a ring sector whose outer edge is raised, in 5 degree segments.
    auto* curve = Mesh(track.root, "BankedCurve");
    const glm::vec3 c = track.curveCentre;
    // 270 / 5 gives 54 segments; a sweep that is not a multiple of 5 loses its remainder.
    const int segments = static_cast<int>(track.curveSweepDeg / 5.0f);
    for (int i = 0; i < segments; ++i) {
        float a0 = glm::radians(5.0f * static_cast<float>(i)),
              a1 = glm::radians(5.0f * static_cast<float>(i + 1));
        auto at = [&](float r, float a) {
            return glm::vec3(c.x + r * std::cos(a), c.y + track.CurveHeight(r), c.z + r * std::sin(a));
        };
        // Inner edge first, then outer, keeps the corner order Quad needs for a surface that faces
        // up. Neighbouring segments compute the same edge from the same angle, so they meet
        // without a gap.
        Quad(curve, at(track.curveInner, a0), at(track.curveInner, a1), at(track.curveOuter, a1),
             at(track.curveOuter, a0));
    }
    return track;
}

DriveTestFigures DriveTest::Run(int carId, const CarUpgrades& upgrades) {
    DriveTestFigures fig;
    // The figure the measured top speed is held against in Plausible, taken at the same speed
    // upgrade level as the car.
    fig.configuredTopSpeedKmh = static_cast<float>(CarsConfig::Values::GetSpeed(carId, upgrades.speed));
    TestTrack track = BuildTrack();
    CarUpgradeMapping::Install();
    PlayerStats stats;
    auto previousTarget = LocalCarDuties::statsTarget;
    // The lambda refers to the local stats, so leaving it installed after Run returns would leave
    // a dangling reference; both return paths restore the old target.
    LocalCarDuties::statsTarget = [&stats] { return &stats; };

    // The real car of the line-up, assembled by the factory like every car the game shows.
    auto model = Factory::Cars::CreatBaseModel(carId);
    // Must be set before Create, which tunes the car from the model's upgrades.
    model->upgrades = upgrades;
    Car* built = Factory::Cars::Create(*model, track.root);
    engine::CarController* car = built ? built->GetNode().GetComponent<engine::CarController>() : nullptr;
    if (!car) {
        engine::Log::Error("[DriveTest] Car " + std::to_string(carId) + " can't be built");
        engine::Destroy(track.root);
        LocalCarDuties::statsTarget = previousTarget;
        return fig;
    }
    // The drift and jump figures arrive through this component's statsTarget. It is added only
    // when the built car has none, so the car does not carry two.
    if (!car->GetNode().GetComponent<LocalCarDuties>()) car->GetNode().AddComponent<LocalCarDuties>();
    car->GetTransform().SetPosition(track.straightStart);
    auto& t = car->GetTransform();
    // Puts the car at p, turned yawRad about the vertical, with the controls released. The start
    // points lie 0.3 m above the road, and the 30 steps let the car drop onto its springs before
    // anything is measured.
    auto place = [&](const glm::vec3& p, float yawRad) {
        car->SetThrottle(0);
        car->SetBrake(0);
        car->SetSteer(0);
        car->SetHandBrake(0);
        car->SetBoost(0);
        car->Transport(p, glm::angleAxis(yawRad, glm::vec3(0, 1, 0)));
        Steps(30);
    };
    // Steps until done() holds and returns the simulated seconds taken, or -1 when the limit runs
    // out. The condition is tested after each step, so a success is at least one step long. The
    // limit counts 50 steps to the second: 30 s allows 1500 steps.
    auto until = [&](const std::function<bool()>& done, float seconds) {
        for (int i = 1; i <= static_cast<int>(seconds * 50.0f); ++i) {
            Steps(1);
            if (done()) return static_cast<float>(i) * engine::Time::FixedDeltaTime();
        }
        return -1.0f;
    };

    // Body attitude against the road, degrees: how far the car leans across and along itself, taken
    // from where it rests so a car that sits nose-down does not count as diving.
    auto rollDeg = [&] { return glm::degrees(std::asin(std::clamp(t.Right().y, -1.0f, 1.0f))); };
    // The clamp matters because rounding can push a unit vector's component just past 1, where
    // asin gives NaN. A Forward().y of 0.1 reads as about 5.7 degrees nose up.
    auto pitchDeg = [&] { return glm::degrees(std::asin(std::clamp(t.Forward().y, -1.0f, 1.0f))); };
    // Called on the flat road only; on the ramp or the banked curve the slope of the road itself
    // would count as lean.
    auto watch = [&](float restPitch) {
        // Roll is measured from level, while pitch has the resting attitude subtracted.
        fig.mostRollDegrees = std::max(fig.mostRollDegrees, std::abs(rollDeg()));
        fig.mostPitchDegrees = std::max(fig.mostPitchDegrees, std::abs(pitchDeg() - restPitch));
    };

    // 1. Full throttle down the straight: 0-60, 0-100 and the top speed.
    place(track.straightStart, 0.0f);
    // Read after place has let the springs settle, and reused by the later manoeuvres as the zero
    // for pitch.
    const float restPitch = pitchDeg();
    car->SetThrottle(1);
    fig.zeroTo60Seconds = until(
        [&] {
            watch(restPitch);
            return car->Speed() >= 60.0f;
        },
        30.0f);
    if (fig.zeroTo60Seconds > 0.0f)
        fig.zeroTo100Seconds = fig.zeroTo60Seconds + until([&] { return car->Speed() >= 100.0f; }, 30.0f);
    // The throttle is still fully open from the sprint. The highest speed over these 2250 steps is
    // kept, not the last one.
    for (int i = 0; i < 50 * 45; ++i) {
        Steps(1);
        fig.topSpeedKmh = std::max(fig.topSpeedKmh, car->Speed());
    }

    // 2. From 100 to a stop.
    place(track.straightStart, 0.0f);
    car->SetThrottle(1);
    until([&] { return car->Speed() >= 100.0f; }, 30.0f);
    car->SetThrottle(0);
    car->SetBrake(1);
    glm::vec3 from = t.Position();
    fig.stopFrom100Seconds = until(
        [&] {
            watch(restPitch);
            return car->Speed() < 1.0f;
        },
        30.0f);
    // Straight-line distance from where braking began, not the length of the path.
    fig.stopFrom100Metres = glm::length(t.Position() - from);
    car->SetBrake(0);

    // 3. Steady turns both ways at speed.
    for (float steer : {-1.0f, 1.0f}) {
        place(track.straightStart, 0.0f);
        car->SetThrottle(1);
        until([&] { return car->Speed() >= 90.0f; }, 30.0f);
        car->SetThrottle(0.6f);
        car->SetSteer(steer);
        for (int i = 0; i < 50 * 4; ++i) {
            Steps(1);
            // Up().y is the cosine of the tilt: 1 is level, and the 0.85 limit in Plausible is
            // about 32 degrees.
            fig.lowestUpInTurns = std::min(fig.lowestUpInTurns, t.Up().y);
            watch(restPitch);
        }
        (steer < 0 ? fig.leftYawRate : fig.rightYawRate) = car->Body()->AngularVelocityRadians().y;
    }

    // 3b. Full lock holding 20 and 60 km/h: the circle's radius from how fast the velocity turns.
    for (float kmh : {20.0f, 60.0f}) {
        place(track.straightStart, 0.0f);
        // A simple speed governor. At the target speed it gives 0.3 throttle, and full throttle
        // from 3.5 km/h below it. The brake joins in beyond 4 km/h over: 6 km/h too fast gives no
        // throttle and 0.6 brake.
        auto hold = [&] {
            float err = kmh - car->Speed();
            car->SetThrottle(std::clamp(err * 0.2f + 0.3f, 0.0f, 1.0f));
            car->SetBrake(err < -4.0f ? std::clamp(-err * 0.1f, 0.0f, 1.0f) : 0.0f);
        };
        until(
            [&] {
                hold();
                return car->Speed() >= kmh;
            },
            30.0f);
        car->SetSteer(1);
        // The radius is the distance travelled divided by the angle the velocity turned through,
        // so the circle's centre need not be known.
        float turned = 0.0f, travelled = 0.0f;
        glm::vec3 lastV = car->Body()->Velocity();
        for (int i = 0; i < 50 * 8; ++i) {
            hold();
            Steps(1);
            watch(restPitch);
            glm::vec3 v = car->Body()->Velocity();
            if (i < 50 * 3) {
                // Kept current while settling, so the first measured angle spans one step and not
                // the three seconds before it.
                lastV = v;
                continue;  // let the turn settle
            }
            float a0 = std::atan2(lastV.x, lastV.z), a1 = std::atan2(v.x, v.z);
            float da = a1 - a0;
            // Headings jump at 180 degrees: going from 179 to -179 gives -358, which this brings
            // back to the true 2 degrees.
            if (da > kPi) da -= 2 * kPi;
            if (da < -kPi) da += 2 * kPi;
            turned += std::abs(da);
            travelled += glm::length(glm::vec2(v.x, v.z)) * engine::Time::FixedDeltaTime();
            lastV = v;
        }
        // A car that hardly turned would divide by almost nothing, so it reports -1. As an
        // example, 83 m covered while turning 4 rad is a radius of about 21 m.
        float radius = turned > 1e-3f ? travelled / turned : -1.0f;
        (kmh < 40.0f ? fig.turnRadius20Metres : fig.turnRadius60Metres) = radius;
        car->SetSteer(0);
        car->SetBrake(0);
    }

    // 4. Handbrake turn: the drift statistic.
    place(track.straightStart, 0.0f);
    // Cleared after place, so the earlier manoeuvres and the drop onto the road do not count
    // towards the drift.
    stats.Reset();
    car->SetThrottle(1);
    until([&] { return car->Speed() >= 80.0f; }, 30.0f);
    car->SetThrottle(0.6f);
    car->SetSteer(0.7f);
    car->SetHandBrake(1);
    Steps(50);
    car->SetHandBrake(0);
    Steps(100);
    fig.driftScore = stats.drift;

    // 5. The ramp: the jump statistic and the time in the air.
    place(track.rampApproach, 0.0f);
    stats.Reset();
    car->SetThrottle(1);
    // Full throttle up to 1 m before the ramp; the climb and the flight then use a light throttle.
    until([&] { return t.Position().z > track.rampStartZ - 1.0f; }, 30.0f);
    car->SetThrottle(0.3f);
    // The flight is the first stretch with no wheel down; the landing ends it.
    int airSteps = 0;
    bool flown = false;
    for (int i = 0; i < 50 * 6; ++i) {
        Steps(1);
        // Counting stops for good at the first touchdown, so later bounces add no air time. With
        // 40 airborne steps of 0.02 s the result is 0.8 s.
        if (car->IsAirborne() && !flown) {
            ++airSteps;
        } else if (airSteps > 0 && !flown) {
            flown = true;
        }
        // Sampled from the landing step onwards, so the load of climbing the ramp is left out.
        // Travel is divided by each wheel's suspension length, with a floor of 0.01 against a zero
        // length.
        if (flown)
            for (const auto* w : car->Wheels())
                fig.landingCompression = std::max(fig.landingCompression,
                                                  w->Compression() / std::max(0.01f, w->suspensionDistance));
    }
    fig.jumpHeight = stats.jump;
    fig.airSeconds = static_cast<float>(airSteps) * engine::Time::FixedDeltaTime();
    // Judged at the end of the six seconds, after any bouncing: within about 26 degrees of level
    // and with four wheels down.
    fig.landedUpright = t.Up().y > 0.9f && car->GroundedWheels() == 4;

    // 6. The banked curve at 90 km/h, steered by looking 15 degrees ahead along its middle line.
    const float mid = (track.curveInner + track.curveOuter) * 0.5f;
    const glm::vec3 c = track.curveCentre;
    // Start 20 degrees in, heading along the curve (anticlockwise seen from above).
    const float start = glm::radians(20.0f);
    // The direction along the curve at angle a is (-sin a, cos a) in x and z, which is a yaw of
    // -a. The height follows the bank: 2.95 m at the 61 m middle line, plus 0.3.
    place(glm::vec3(c.x + mid * std::cos(start), track.CurveHeight(mid) + 0.3f, c.z + mid * std::sin(start)),
          -start);
    float covered = 0.0f;
    float lastAngle = start;
    // Stops after 225 of the 270 degrees. Having started at 20, the car is then at 245 and its aim
    // point at 260, still on the built road.
    for (int i = 0; i < 50 * 25 && covered < track.curveSweepDeg - 45.0f; ++i) {
        glm::vec3 p = t.Position() - c;
        float angle = std::atan2(p.z, p.x);
        float step = angle - lastAngle;
        if (step > kPi) step -= 2 * kPi;
        if (step < -kPi) step += 2 * kPi;
        // A signed sum, so sliding backwards takes degrees away again.
        covered += glm::degrees(step);
        lastAngle = angle;
        float ahead = angle + glm::radians(15.0f);
        glm::vec3 target(c.x + mid * std::cos(ahead), 0.0f, c.z + mid * std::sin(ahead));
        glm::vec3 to = target - t.Position();
        to.y = 0;
        glm::vec3 f = t.Forward();
        float err = std::atan2(glm::cross(f, to).y, glm::dot(f, glm::normalize(to)));
        // A positive err means the target lies to the right. The gain gives full lock from 0.4
        // rad.
        car->SetSteer(std::clamp(err * 2.5f, -1.0f, 1.0f));
        car->SetThrottle(car->Speed() < 90.0f ? 0.8f : 0.0f);
        Steps(1);
        fig.lowestUpOnCurve = std::min(fig.lowestUpOnCurve, t.Up().y);
        // The limit is 77 m from the centre with the default track; covered keeps what was reached
        // until then.
        if (glm::length(glm::vec2(p.x, p.z)) > track.curveOuter + 5.0f) break;  // ran off the road
    }
    fig.bankedCurveDegrees = covered;

    // 7. On its roof, then put back.
    place(track.straightStart + glm::vec3(30, 0, 0), 0.0f);
    Steps(60);
    // Half a turn about z points the roof down, and the 2 m lift gives the car room above the
    // road.
    car->Transport(t.Position() + glm::vec3(0, 2, 0), glm::angleAxis(kPi, glm::vec3(0, 0, 1)));
    Steps(150);
    // Checked before the reset, so a car that rolled back by itself cannot pass as one that was
    // righted.
    bool onRoof = t.Up().y < -0.5f;
    car->ResetToLastPosition();
    Steps(100);
    fig.resetUpright = onRoof && t.Up().y > 0.95f && car->GroundedWheels() == 4;

    // The car was created under the track root, so it goes with it.
    engine::Destroy(track.root);
    // Runs while the local stats are still the target, so a report made during this step has
    // somewhere valid to go.
    Steps(1);
    LocalCarDuties::statsTarget = previousTarget;
    return fig;
}

std::vector<std::string> DriveTestFigures::Lines() const {
    return {Format("zero_to_60_s", zeroTo60Seconds),
            Format("zero_to_100_s", zeroTo100Seconds),
            Format("top_speed_kmh", topSpeedKmh),
            Format("configured_top_speed_kmh", configuredTopSpeedKmh),
            Format("stop_from_100_s", stopFrom100Seconds),
            Format("stop_from_100_m", stopFrom100Metres),
            Format("left_yaw_rate", leftYawRate),
            Format("right_yaw_rate", rightYawRate),
            Format("lowest_up_in_turns", lowestUpInTurns),
            Format("turn_radius_20_m", turnRadius20Metres),
            Format("turn_radius_60_m", turnRadius60Metres),
            Format("most_roll_deg", mostRollDegrees),
            Format("most_pitch_deg", mostPitchDegrees),
            Format("drift_score", driftScore),
            Format("jump_height_m", jumpHeight),
            Format("air_time_s", airSeconds),
            Format("landing_compression", landingCompression),
            Format("landed_upright", landedUpright ? 1.0f : 0.0f),
            Format("banked_curve_deg", bankedCurveDegrees),
            Format("lowest_up_on_curve", lowestUpOnCurve),
            Format("reset_upright", resetUpright ? 1.0f : 0.0f)};
}

// Stops at the first failing check and names it in why, which is left untouched on success and may
// be null.
bool DriveTestFigures::Plausible(std::string* why) const {
    auto fail = [&](const char* what) {
        if (why) *why = what;
        return false;
    };
    if (zeroTo100Seconds <= 0.0f || zeroTo100Seconds > 20.0f) return fail("no 0-100");
    // A configured 200 km/h accepts 194 to 200.5: a small shortfall is tolerated, overshoot hardly
    // at all.
    if (topSpeedKmh < configuredTopSpeedKmh * 0.97f || topSpeedKmh > configuredTopSpeedKmh + 0.5f)
        return fail("top speed off its figure");
    if (stopFrom100Seconds <= 0.0f) return fail("does not stop");
    // The opposite signs matter: a car that turned the same way for both locks fails here.
    if (leftYawRate >= -0.05f || rightYawRate <= 0.05f) return fail("does not turn both ways");
    if (lowestUpInTurns < 0.85f || lowestUpOnCurve < 0.85f) return fail("leans too far");
    if (driftScore <= 0.0f) return fail("no drift");
    if (jumpHeight < 1.0f) return fail("no jump");
    if (!landedUpright) return fail("did not land on its wheels");
    // The drive ends itself at about 225 degrees, so this asks for most of the way, not the full
    // sweep.
    if (bankedCurveDegrees < 180.0f) return fail("left the banked curve");
    if (!resetUpright) return fail("reset did not right the car");
    return true;
}

int RunDriveTest() {
    // The starter car with every upgrade and the nitro option: what a new player would try first.
    const int carId = 0;
    CarUpgrades u;
    const auto top = static_cast<std::uint8_t>(CarsConfig::MaxLevel());
    u.acceleration = u.speed = u.handling = u.brake = u.nitros = top;
    u.SetUseNitros(true);
    DriveTestFigures fig = DriveTest::Run(carId, u);
    std::printf("[DriveTest] car %d, upgrade level %d\n", carId, static_cast<int>(top));
    for (const std::string& line : fig.Lines()) std::printf("[DriveTest] %s\n", line.c_str());
    std::string why;
    bool ok = fig.Plausible(&why);
    // why stays empty on success, so the verdict then prints alone.
    std::printf("[DriveTest] %s%s\n", ok ? "plausible" : "IMPLAUSIBLE: ", why.c_str());
    std::fflush(stdout);
    return ok ? 0 : 1;
}

}  // namespace game
