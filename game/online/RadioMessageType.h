#pragma once
// The first byte of every payload players send each other inside a room.

#include <cstdint>

namespace game {

enum class RadioMessageType : std::uint8_t {
    Null = 0,
    Welcome = 1,     // our meta data, to a newcomer (reliable, one player)
    Meta = 2,        // our meta data, answering Welcome or after a rename (reliable)
    Stats = 3,       // our running statistics, answering Welcome (reliable)
    CarModel = 10,   // our car model while driving, every 2 s (unreliable, the others)
    InGarage = 11,   // our car model while parked in the garage, every second (unreliable, the others)
    InPlaying = 12,  // inputs and motion while driving, 15 a second (unreliable, the others)
    ChatId = 20,     // a canned chat line: category and id (reliable)
};

const char* RadioMessageTypeName(std::uint8_t type);

}  // namespace game
