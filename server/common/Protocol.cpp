/*
 * Gives printable names to message types and error codes, tells whether a raw byte is a message
 * type a datagram may carry, and computes the keyed checksum. The functions keep no state, and the
 * names are string literals, so callers never free them.
 */
#include "server/common/Protocol.h"

namespace dorvek::protocol {

const char* MessageTypeName(MessageType type) {
    switch (type) {
        case MessageType::None:
            return "None";
        case MessageType::Ping:
            return "Ping";
        case MessageType::Login:
            return "Login";
        case MessageType::Logout:
            return "Logout";
        case MessageType::Rooms:
            return "Rooms";
        case MessageType::PrivateRooms:
            return "PrivateRooms";
        case MessageType::Reserve:
            return "Reserve";
        case MessageType::JoinCode:
            return "JoinCode";
        case MessageType::Join:
            return "Join";
        case MessageType::Leave:
            return "Leave";
        case MessageType::Unreliable:
            return "Unreliable";
        case MessageType::Reliable:
            return "Reliable";
        case MessageType::Relied:
            return "Relied";
    }
    // Reached when the value matches no enumerator, which a cast from a received byte can produce.
    return "Unknown";
}

const char* ErrorName(Error error) {
    switch (error) {
        case Error::NoError:
            return "NoError";
        case Error::Invalid:
            return "Invalid";
        case Error::Expired:
            return "Expired";
        case Error::IsFull:
            return "IsFull";
        case Error::TooMany:
            return "TooMany";
    }
    return "Unknown";
}

// None falls to the default and counts as unknown. A new message type has to be listed here too,
// or it is refused.
bool IsKnownMessageType(std::uint8_t value) {
    switch (static_cast<MessageType>(value)) {
        case MessageType::Ping:
        case MessageType::Login:
        case MessageType::Logout:
        case MessageType::Rooms:
        case MessageType::PrivateRooms:
        case MessageType::Reserve:
        case MessageType::JoinCode:
        case MessageType::Join:
        case MessageType::Leave:
        case MessageType::Unreliable:
        case MessageType::Reliable:
        case MessageType::Relied:
            return true;
        default:
            return false;
    }
}

std::uint32_t ComputeChecksum(const std::uint8_t* bytes, std::size_t length, ChecksumKey key) {
    std::uint32_t sum = 0;
    // Unsigned arithmetic wraps modulo 2^32, so both peers get the same result on overflow. The
    // addend is added once per byte, so zero bytes count too, and an empty input gives 0. Bytes 1
    // and 2 with multiplier 3 and addend 5 give 8 + 11 = 19.
    for (std::size_t i = 0; i < length; ++i)
        sum += static_cast<std::uint32_t>(bytes[i]) * key.multiplier + key.addend;
    return sum;
}

}  // namespace dorvek::protocol
