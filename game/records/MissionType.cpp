/*
 * Turns a mission type into its name through a table indexed by the type's number, so the table's
 * order must follow the enumeration.
 */
#include "game/records/MissionType.h"

#include <array>

namespace game {

std::string_view MissionTypeName(MissionType type) {
    static constexpr std::array<std::string_view, MissionTypeCount> names = {
        "WaitForPlayers",
        "Free",
        "Soccer",
        "Basket",
        "Bowling",
        "Collectible",
        "Attack",
        "Drift",
        "Jump",
        "Speed",
        "Distance",
        "Offroad",
        "Skyroad",
        "Speedroad",
        "SpeedroadReverse",
        "SkyroadRevese",
        "OffroadCylinder",
        "Bigloop",
    };
    // Any byte can be cast to the type, so numbers from 18 up are caught here.
    const auto index = static_cast<std::size_t>(type);
    return index < names.size() ? names[index] : std::string_view("Unknown");
}

}  // namespace game
