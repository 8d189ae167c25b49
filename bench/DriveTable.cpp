// The drive test of every car of the line-up, unupgraded and fully upgraded, as one table: how each
// car accelerates, how fast it goes, how short it stops, how tight it turns, how far it leans and how
// long it flies off the kicker. Headless; run it after any change to the cars' tuning and copy the
// table into docs/handling.md, where the figures stand beside what they aim at.
// - BM_DriveTable: prints the table (a Markdown table on stdout) and reports the time one car's whole
//   drive test takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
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

void BM_DriveTable(benchmark::State& state) {
    engine::Engine::Reset();
    const int cars = static_cast<int>(game::Factory::Cars::GetAll().size());
    const auto top = static_cast<std::uint8_t>(game::CarsConfig::MaxLevel());
    std::vector<Row> rows;
    for (auto _ : state) {
        rows.clear();
        for (int id = 0; id < cars; ++id)
            for (std::uint8_t level : {std::uint8_t(0), top}) {
                game::CarUpgrades u;
                u.acceleration = u.speed = u.handling = u.brake = u.nitros = level;
                rows.push_back({game::Factory::Cars::GetName(id), level, game::DriveTest::Run(id, u)});
            }
    }
    state.counters["cars"] = static_cast<double>(cars);
    PrintTable(rows);
    engine::Engine::Reset();
}
BENCHMARK(BM_DriveTable)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
