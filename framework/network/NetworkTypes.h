#pragma once
// The realtime enumerations as the client stack names them; the values are the shared protocol's.

#include <cstdint>
#include <functional>

#include "server/common/Protocol.h"

namespace Dorvek::Network {

using MessageType = dorvek::protocol::MessageType;
using Target = dorvek::protocol::Target;
using Error = dorvek::protocol::Error;
using Flag = dorvek::protocol::Flag;

class BufferReader;

}  // namespace Dorvek::Network

namespace Dorvek::Network::Internal {

// Receives relayed player payloads and error datagrams: the reader stands at the first payload byte.
using ReceivedMessageHandler =
    std::function<void(Error error, std::int8_t sender, BufferReader& buffer, std::uint8_t dataSize)>;

}  // namespace Dorvek::Network::Internal
