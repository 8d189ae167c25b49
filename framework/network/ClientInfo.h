#pragma once
// ClientInfo: the session identity the transport and the reliable layer stamp into every datagram.
// One object, owned by the Messenger and lent by reference to the layers below it.

#include <array>
#include <cstdint>
#include <optional>

#include "server/common/Messages.h"
#include "server/common/Protocol.h"

namespace Dorvek::Network::Internal {

struct ClientInfo {
    // The device identifier sent at login; while present the session counts as started.
    std::optional<std::array<std::uint8_t, dorvek::protocol::kDeviceIdSize>> device;
    // 0 means not logged in.
    std::uint32_t token = 0;
    std::int16_t id = -1;
    // -1 when in no room.
    std::int16_t room = -1;
    // Player index in the room; -1 (0xFF on the wire) when in no room.
    std::int8_t index = -1;
};

// The header every session datagram opens with, as the wire codec takes it.
inline dorvek::protocol::ClientHeader HeaderOf(const ClientInfo& info) {
    return {info.token, info.id, info.room, info.index};
}

}  // namespace Dorvek::Network::Internal
