/*
 * Checks arguments and keeps track of the bound port, while the virtual hooks do the actual socket
 * work. Open, Close, Send and Receive go through those hooks alone, so a subclass can replace the
 * network without losing the checks. Open must succeed before data can flow.
 */
#include "framework/network/Socket.h"

#include "engine/core/Log.h"

namespace Dorvek::Network::Internal {

std::uint16_t Socket::Open(std::uint16_t minPort, std::uint16_t maxPort) {
    port_ = 0;
    // The counter is wider than a port so that a maxPort of 65535 ends the loop instead of
    // wrapping to 0. A minPort of 0 tries nothing and returns 0.
    for (std::uint32_t port = minPort; port <= maxPort && port != 0; ++port) {
        if (IsBound()) CloseSocket();
        if (BindPort(static_cast<std::uint16_t>(port))) {
            port_ = static_cast<std::uint16_t>(port);
            return port_;
        }
    }
    if (IsBound()) CloseSocket();
    return 0;
}

void Socket::Close() {
    if (IsBound()) CloseSocket();
    port_ = 0;
}

bool Socket::Send(const Endpoint& destination, std::span<const std::uint8_t> buffer, int size) {
    if (!IsBound() || buffer.empty() || size <= 0 || static_cast<std::size_t>(size) > buffer.size()) {
        engine::Log::Error("Send failed!");
        return false;
    }
    return SendTo(destination, buffer.data(), size);
}

int Socket::Receive(std::span<std::uint8_t> buffer, Endpoint* from) {
    if (!IsBound() || buffer.empty()) return 0;
    const int n = ReceiveFrom(buffer.data(), static_cast<int>(buffer.size()), from);
    // Negative results from the hook become 0, so callers need only one test.
    return n > 0 ? n : 0;
}

bool Socket::BindPort(std::uint16_t port) {
    return udp_.Bind({0, port});
}
void Socket::CloseSocket() {
    udp_.Close();
}
bool Socket::IsBound() const {
    return udp_.IsOpen();
}
bool Socket::SendTo(const Endpoint& destination, const std::uint8_t* data, int size) {
    return udp_.Send(destination, data, static_cast<std::size_t>(size));
}
int Socket::ReceiveFrom(std::uint8_t* buffer, int capacity, Endpoint* from) {
    return udp_.Receive(buffer, static_cast<std::size_t>(capacity), from);
}

}  // namespace Dorvek::Network::Internal
