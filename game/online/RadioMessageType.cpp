/*
 * Turns a raw type byte into a readable name through one switch over the known types.
 */
#include "game/online/RadioMessageType.h"

namespace game {

const char* RadioMessageTypeName(std::uint8_t type) {
    switch (static_cast<RadioMessageType>(type)) {
        case RadioMessageType::Null:
            return "Null";
        case RadioMessageType::Welcome:
            return "Welcome";
        case RadioMessageType::Meta:
            return "Meta";
        case RadioMessageType::Stats:
            return "Stats";
        case RadioMessageType::CarModel:
            return "CarModel";
        case RadioMessageType::InGarage:
            return "InGarage";
        case RadioMessageType::InPlaying:
            return "InPlaying";
        case RadioMessageType::ChatId:
            return "ChatId";
    }
    // Reached by bytes that match no enumerator, such as 4 or 200, so callers get a printable text
    // for those too.
    return "Unknown";
}

}  // namespace game
