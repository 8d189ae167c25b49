// The drive test of every car of the line-up, unupgraded and fully upgraded, as one table: how each
// car accelerates, how fast it goes, how short it stops, how tight it turns, how far it leans and how
// long it flies off the kicker. Headless; run it after any change to the cars' tuning and copy the
// table into docs/handling.md, where the figures stand beside what they aim at.
// - BM_DriveTable: prints the table (a Markdown table on stdout) and reports the time one car's whole
//   drive test takes.
// - BM_DriftTable: for every car, a drift held on the flat with throttle and counter-steer at a
//   steady speed, then caught back to straight, as a second table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "game/cars/Car.h"
#include "game/cars/CarUpgradeMapping.h"
#include "game/cars/DriveTest.h"
#include "game/cars/Factory.h"
#include "game/records/CarsConfig.h"

namespace {

struct Row {
    std::string car;
    int level = 0;
    game::DriveTestFigures f;
};

void PrintTable(const std::vector<Row>& rows) {
    std::printf(
        "\n| Car | Level | 0-60 km/h s | 0-100 km/h s | Top km/h | 100-0 m | 100-0 g | Radius at 20 m |"
        " Radius at 60 m | Most roll deg | Most squat/dive deg | Air s | Landing travel | Drive test |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Row& r : rows) {
        const game::DriveTestFigures& f = r.f;
        // 100 km/h is 27.8 m/s: v^2 / 2d is the mean deceleration over the stop.
        const float g =
            f.stopFrom100Metres > 0.0f ? 27.78f * 27.78f / (2.0f * f.stopFrom100Metres) / 9.81f : 0;
        std::string why;
        const bool plausible = f.Plausible(&why);
        std::printf(
            "| %s | %d | %.2f | %.2f | %.0f | %.1f | %.2f | %.1f | %.1f | %.1f | %.1f | %.2f | %.0f %% | %s "
            "|\n",
            r.car.c_str(), r.level, double(f.zeroTo60Seconds), double(f.zeroTo100Seconds),
            double(f.topSpeedKmh), double(f.stopFrom100Metres), double(g), double(f.turnRadius20Metres),
            double(f.turnRadius60Metres), double(f.mostRollDegrees), double(f.mostPitchDegrees),
            double(f.airSeconds), double(f.landingCompression * 100.0f),
            plausible ? "plausible" : why.c_str());
    }
    std::fflush(stdout);
}

// Every car of the line-up with all five upgrades at level 0, then at the top level.
template <typename Each>
void ForEveryCarAndLevel(Each&& each) {
    const int cars = static_cast<int>(game::Factory::Cars::GetAll().size());
    const auto top = static_cast<std::uint8_t>(game::CarsConfig::MaxLevel());
    for (int id = 0; id < cars; ++id)
        for (std::uint8_t level : {std::uint8_t(0), top}) {
            game::CarUpgrades u;
            u.acceleration = u.speed = u.handling = u.brake = u.nitros = level;
            each(id, static_cast<int>(level), u);
        }
}

void BM_DriveTable(benchmark::State& state) {
    engine::Engine::Reset();
    const int cars = static_cast<int>(game::Factory::Cars::GetAll().size());
    std::vector<Row> rows;
    for (auto _ : state) {
        rows.clear();
        ForEveryCarAndLevel([&](int id, int level, const game::CarUpgrades& u) {
            rows.push_back({game::Factory::Cars::GetName(id), level, game::DriveTest::Run(id, u)});
        });
    }
    state.counters["cars"] = static_cast<double>(cars);
    PrintTable(rows);
    engine::Engine::Reset();
}
BENCHMARK(BM_DriveTable)->Iterations(1)->Unit(benchmark::kSecond);

// A drift as a driver holds one: in at kEntryKmh with a flick of the wheel and the hand brake, then
// kHoldSeconds of throttle and counter-steer aiming at kAimDegrees of slip, then the wheel pointed
// where the car goes and the throttle eased until it runs straight.
constexpr float kEntryKmh = 75.0f;
constexpr float kAimDegrees = 25.0f;
constexpr float kHoldSeconds = 4.0f;
constexpr float kWheelDegrees = 32.0f;  // about the wheel angle at full lock
constexpr float kCounterSteer = 0.5f;   // of the slip past the aim, as wheel angle
constexpr float kHoldThrottle = 0.8f;
// Held: the slip within this band; caught: under kStraightDegrees and hardly turning; spun: past
// kSpunDegrees.
constexpr float kHeldLow = 12.0f, kHeldHigh = 50.0f;
constexpr float kStraightDegrees = 5.0f, kSpunDegrees = 100.0f;

struct DriftFigures {
    float heldSeconds = 0.0f;             // in the band, longest unbroken stretch of the hold
    float meanSlipDegrees = 0.0f;         // over the held stretch
    float lowKmh = 0.0f, highKmh = 0.0f;  // speed over the held stretch
    float catchSeconds = -1.0f;           // from letting go of the drift to straight
    bool spun = false;
};

DriftFigures HoldDrift(int carId, const game::CarUpgrades& upgrades, int preset) {
    DriftFigures fig;
    game::TestTrack track = game::DriveTest::BuildTrack();
    game::CarUpgradeMapping::Install();
    auto model = game::Factory::Cars::CreatBaseModel(carId);
    model->upgrades = upgrades;
    game::Car* built = game::Factory::Cars::Create(*model, track.root);
    auto* car = built ? built->GetNode().GetComponent<engine::CarController>() : nullptr;
    if (car == nullptr) {
        engine::Destroy(track.root);
        return fig;
    }
    car->SetBehaviour(preset);
    const float dt = engine::Time::FixedDeltaTime();
    auto step = [] { engine::Engine::Step(engine::Time::FixedDeltaTime()); };
    car->Transport(track.straightStart, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    for (int i = 0; i < 30; ++i) step();
    auto& t = car->GetTransform();
    // Slip: the angle from the car's nose to where it goes, positive with the travel to its right.
    auto slip = [&] {
        const glm::vec3 v = glm::inverse(t.Rotation()) * car->Body()->Velocity();
        return glm::length(glm::vec2(v.x, v.z)) < 1.0f ? 0.0f : glm::degrees(std::atan2(v.x, v.z));
    };
    car->SetThrottle(1.0f);
    for (int i = 0; i < 50 * 30 && car->Speed() < kEntryKmh; ++i) step();
    // The flick: full lock left and the hand brake for a moment.
    car->SetSteer(-1.0f);
    car->SetHandBrake(1.0f);
    for (int i = 0; i < static_cast<int>(0.4f / dt); ++i) step();
    car->SetHandBrake(0.0f);
    const float holdKmh = car->Speed();
    float run = 0.0f, sum = 0.0f, low = 1e9f, high = 0.0f;
    for (int i = 0; i < static_cast<int>(kHoldSeconds / dt); ++i) {
        const float b = slip(), a = std::abs(b), sign = b >= 0.0f ? 1.0f : -1.0f;
        // Counter-steer in proportion to how far the tail is out past the aim (the car steers into
        // its slide by itself as well), throttle eased as it goes further and to keep the speed.
        const float err = a - kAimDegrees;
        car->SetSteer(std::clamp(sign * kCounterSteer * err / kWheelDegrees, -1.0f, 1.0f));
        car->SetThrottle(
            std::clamp(kHoldThrottle - 0.03f * err + 0.02f * (holdKmh - car->Speed()), 0.0f, 1.0f));
        step();
        fig.spun = fig.spun || a > kSpunDegrees;
        if (a > kHeldLow && a < kHeldHigh && car->Speed() > 20.0f) {
            run += dt, sum += a * dt;
            low = std::min(low, car->Speed()), high = std::max(high, car->Speed());
            if (run > fig.heldSeconds) {
                fig.heldSeconds = run, fig.meanSlipDegrees = sum / run;
                fig.lowKmh = low, fig.highKmh = high;
            }
        } else {
            run = sum = 0.0f, low = 1e9f, high = 0.0f;
        }
    }
    // The catch.
    for (int i = 0; i < static_cast<int>(5.0f / dt); ++i) {
        const float b = slip();
        car->SetSteer(std::clamp(b / kWheelDegrees, -1.0f, 1.0f));
        car->SetThrottle(0.3f);
        step();
        fig.spun = fig.spun || std::abs(b) > kSpunDegrees;
        if (std::abs(slip()) < kStraightDegrees && std::abs(car->Body()->AngularVelocityRadians().y) < 0.3f) {
            fig.catchSeconds = static_cast<float>(i + 1) * dt;
            break;
        }
    }
    engine::Destroy(track.root);
    for (int i = 0; i < 2; ++i) step();
    return fig;
}

void BM_DriftTable(benchmark::State& state) {
    engine::Engine::Reset();
    const int cars = static_cast<int>(game::Factory::Cars::GetAll().size());
    struct DriftRow {
        std::string car;
        int level;
        const char* mode;
        DriftFigures f;
    };
    // The default drive mode and the drift mode (RWD, light aids).
    const int modes[] = {engine::BehaviourPresets::Racing, engine::BehaviourPresets::Drift};
    std::vector<DriftRow> rows;
    for (auto _ : state) {
        rows.clear();
        ForEveryCarAndLevel([&](int id, int level, const game::CarUpgrades& u) {
            for (int mode : modes)
                rows.push_back({game::Factory::Cars::GetName(id), level,
                                engine::BehaviourPresets::Get(mode).name, HoldDrift(id, u, mode)});
        });
    }
    std::printf(
        "\n| Car | Level | Drive mode | Drift held s (of %.0f) | Mean slip deg | Speed held km/h | Caught in "
        "s | Spun |\n",
        double(kHoldSeconds));
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const DriftRow& r : rows)
        std::printf("| %s | %d | %s | %.1f | %.0f | %.0f-%.0f | %s | %s |\n", r.car.c_str(), r.level, r.mode,
                    double(r.f.heldSeconds), double(r.f.meanSlipDegrees), double(r.f.lowKmh),
                    double(r.f.highKmh),
                    r.f.catchSeconds >= 0.0f ? std::to_string(r.f.catchSeconds).substr(0, 4).c_str() : "no",
                    r.f.spun ? "yes" : "no");
    std::fflush(stdout);
    state.counters["cars"] = static_cast<double>(cars);
    engine::Engine::Reset();
}
BENCHMARK(BM_DriftTable)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
