/*
 * Draws gameplay random numbers from one shared generator, created and seeded on first use. Every
 * draw advances the same sequence, so a replay needs the same seed and the same order of calls.
 */
#include "engine/core/Random.h"

#include <chrono>
#include <cstdlib>

namespace engine {
namespace {
struct State {
    std::uint64_t seed;
    std::mt19937_64 gen;
    State() {
        // Tests print the seed they run with and pass it here, so a failure replays exactly.
        const char* env = std::getenv("DORVEK_TEST_SEED");
        // An unset or empty variable falls back to the clock, giving a different seed from run to
        // run.
        seed = env && *env
                   ? std::strtoull(env, nullptr, 10)
                   : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        gen.seed(seed);
    }
};
State& S() {
    static State s;
    return s;
}
}  // namespace

void Random::Seed(std::uint64_t seed) {
    S().seed = seed;
    S().gen.seed(seed);
}
std::uint64_t Random::CurrentSeed() {
    return S().seed;
}
int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both ends, hence the minus one: Range(0, 3) yields 0, 1 or 2.
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(S().gen);
}
float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    std::uniform_real_distribution<float> d(minInclusive, maxInclusive);
    return d(S().gen);
}
float Random::Value01() {
    return Range(0.0f, 1.0f);
}
std::mt19937_64& Random::Generator() {
    return S().gen;
}

}  // namespace engine
