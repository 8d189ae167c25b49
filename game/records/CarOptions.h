#pragma once
// Drive modes and switches of a car, as bit flags. The five low flags are drive modes: in
// CarUpgrades::options they mark the modes the player owns, CarUpgrades::driveMode holds the selected one.

#include <cstdint>

namespace game {

enum class CarOptions : std::uint16_t {
    None = 0,
    Arcade = 1,
    Fun = 2,
    Racing = 4,
    Drift = 8,
    Simulation = 16,
    Nitros = 32,
    Turbo = 64,
    ExhaustFlame = 128,
};

constexpr CarOptions operator|(CarOptions a, CarOptions b) {
    return static_cast<CarOptions>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr CarOptions operator&(CarOptions a, CarOptions b) {
    return static_cast<CarOptions>(static_cast<std::uint16_t>(a) & static_cast<std::uint16_t>(b));
}
constexpr CarOptions operator~(CarOptions a) {
    return static_cast<CarOptions>(~static_cast<std::uint16_t>(a));
}
constexpr CarOptions& operator|=(CarOptions& a, CarOptions b) {
    return a = a | b;
}
constexpr CarOptions& operator&=(CarOptions& a, CarOptions b) {
    return a = a & b;
}
// True when any flag of `flags` is set in `value`.
constexpr bool HasAny(CarOptions value, CarOptions flags) {
    return (value & flags) != CarOptions::None;
}

}  // namespace game
