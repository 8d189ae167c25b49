#pragma once
// The missions of the playground schedule, one byte on the wire. 0 and 1 are rests; everything above
// Free is a competition ranked by one statistic of PlayerStats.

#include <cstdint>
#include <string_view>

namespace game {

enum class MissionType : std::uint8_t {
    WaitForPlayers = 0,
    Free = 1,
    Soccer = 2,
    Basket = 3,
    Bowling = 4,
    Collectible = 5,
    Attack = 6,
    Drift = 7,
    Jump = 8,
    Speed = 9,
    Distance = 10,
    Offroad = 11,
    Skyroad = 12,
    Speedroad = 13,
    SpeedroadReverse = 14,
    SkyroadRevese = 15,
    OffroadCylinder = 16,
    Bigloop = 17,
};

inline constexpr int MissionTypeCount = 18;

// The type's name as written in code ("Speedroad"); "Unknown" for a value outside the enumeration.
std::string_view MissionTypeName(MissionType type);

}  // namespace game
