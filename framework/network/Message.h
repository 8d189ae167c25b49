#pragma once
// Queued outgoing messages of the transport and the reliable layer. Their byte arrays are allocated
// once with the object and reused for every message the object carries.

#include <array>
#include <cstdint>
#include <functional>

#include "framework/network/BufferWriter.h"
#include "framework/network/NetworkTypes.h"

namespace Dorvek::Network::Internal {

struct Message {
    // Seconds accumulated since the last transmission.
    float delayTime = 0.0f;
    // Seconds between transmissions.
    float maxDelayTime = 0.5f;
};

// A request slot of the transport: one datagram repeated until its reply arrives.
struct RequestMessage : Message {
    using Callback = std::function<void(Error error, BufferReader& reply)>;

    // MessageType::None while the slot is free.
    MessageType type = MessageType::None;
    int dataSize = 0;
    std::array<std::uint8_t, dorvek::protocol::kMaxDatagramSize> data{};
    Callback callback;
};

// One player-to-player message of the reliable layer, kept ready to be sent again.
struct ReliableMessage : Message {
    std::uint8_t ack = 0;
    std::int8_t targetIndex = -1;
    BufferWriter buffer{dorvek::protocol::kMaxDatagramSize};
    int retryCount = 0;
    // Queued in ReadyMessages or SendingMessages; lets the pool's reuse of an object be detected.
    bool queued = false;
};

}  // namespace Dorvek::Network::Internal
