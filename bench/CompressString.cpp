// CompressString / DecompressString of a typical saved profile (the private form the account uploads).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Json.h"
#include "framework/storage/CryptoInt.h"
#include "framework/storage/Utils.h"

namespace {

// Builds the same JSON text on each call, so both benchmarks work on equal input. Its repeated
// keys and near-identical entries matter to the result, since they decide how well the text
// compresses.
std::string TypicalProfile() {
    engine::Json profile;
    profile["gold"] = Dorvek::CryptoInt(1250);
    profile["money"] = Dorvek::CryptoInt(48200);
    profile["key"] = Dorvek::CryptoInt(17);
    profile["sessions"] = Dorvek::CryptoInt(63);
    engine::Json items = engine::Json::array();
    // Gives 6 cars x 6 parts x 3 ids = 108 items. For car 2 and id 1 the wheel entry is
    // "wheel_2_1" with time 1700002001, and the other parts of that car and id share the same
    // time.
    for (int car = 0; car < 6; ++car) {
        for (const char* part : {"body_color", "vinyl", "vinyl_color", "wheel", "rim_color", "glass_color"}) {
            for (int id = 0; id < 3; ++id) {
                items.push_back(
                    {{"sku", std::string(part) + "_" + std::to_string(car) + "_" + std::to_string(id)},
                     {"time", 1700000000 + car * 1000 + id}});
            }
        }
    }
    profile["items"] = items;
    engine::Json cars = engine::Json::array();
    for (int car = 0; car < 6; ++car) {
        cars.push_back({{"id", car},
                        {"upgrades",
                         {{"acceleration", 3},
                          {"speed", 2},
                          {"handling", 4},
                          {"brake", 1},
                          {"nitros", 2},
                          {"options", 5}}},
                        {"customization",
                         {{"bodyColorId", car},
                          {"vinylId", 2},
                          {"vinylColorId", 1},
                          {"wheelId", 3},
                          {"rimColorId", 0},
                          {"glassMaterialId", 1}}}});
    }
    profile["cars"] = cars;
    // Text outside ASCII takes several bytes per character in UTF-8, so the profile is not purely
    // single-byte text.
    profile["nickname"] = "راننده شماره یک";
    return profile.dump();
}

void BM_CompressString(benchmark::State& state) {
    const std::string text = TypicalProfile();
    std::size_t packedSize = 0;
    for (auto _ : state) {
        std::string packed = Dorvek::Utils::CompressString(text, "");
        // Kept outside the loop's scope because packed is destroyed at the end of each pass; the
        // counter below reports the last size.
        packedSize = packed.size();
        benchmark::DoNotOptimize(packed.data());
    }
    // Throughput counts the plain text, not the packed form, here and in BM_DecompressString, so
    // the two rates can be compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["input_bytes"] = static_cast<double>(text.size());
    state.counters["base64_bytes"] = static_cast<double>(packedSize);
}
BENCHMARK(BM_CompressString);

void BM_DecompressString(benchmark::State& state) {
    const std::string text = TypicalProfile();
    // Packed once before timing starts, with the same second argument that the unpacking call
    // passes.
    const std::string packed = Dorvek::Utils::CompressString(text, "");
    for (auto _ : state) {
        std::string back = Dorvek::Utils::DecompressString(packed, "");
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecompressString);

}  // namespace

BENCHMARK_MAIN();
