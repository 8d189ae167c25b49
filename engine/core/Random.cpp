#include "engine/core/Random.h"

#include <chrono>

namespace engine {
namespace {
std::uint64_t seed_ = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
std::mt19937_64 gen_(seed_);
}  // namespace

void Random::Seed(std::uint64_t seed) {
    seed_ = seed;
    gen_.seed(seed);
}
std::uint64_t Random::CurrentSeed() { return seed_; }
int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(gen_);
}
float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    std::uniform_real_distribution<float> d(minInclusive, maxInclusive);
    return d(gen_);
}
float Random::Value01() { return Range(0.0f, 1.0f); }
std::mt19937_64& Random::Generator() { return gen_; }

}  // namespace engine
