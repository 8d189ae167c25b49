#pragma once
// Seeded pseudo-random numbers. One process-wide generator for gameplay randomness; tests seed it and
// print the seed so a failure replays exactly.

#include <cstdint>
#include <random>

namespace engine {

class Random {
  public:
    static void Seed(std::uint64_t seed);
    static std::uint64_t CurrentSeed();
    // Uniform in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    static float Value01();
    static std::mt19937_64& Generator();
};

}  // namespace engine
