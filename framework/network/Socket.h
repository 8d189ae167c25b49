#pragma once
// Socket: the client's UDP socket, bound to a local port on all interfaces, non-blocking, polled.
// The transport owns one. The protected hooks are the seam for tests (a fake socket) and for link
// simulators; the default hooks use engine::UdpSocket.

#include <cstdint>
#include <span>

#include "engine/net/UdpSocket.h"

namespace Dorvek::Network::Internal {

using Endpoint = engine::UdpAddress;

class Socket {
  public:
    Socket() = default;
    virtual ~Socket() = default;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Tries each port from minPort to maxPort in ascending order; returns the first that binds, or 0.
    std::uint16_t Open(std::uint16_t minPort, std::uint16_t maxPort);
    void Close();
    bool IsOpen() const { return IsBound(); }
    std::uint16_t Port() const { return port_; }

    // Sends the first `size` bytes of `buffer` as one datagram; true only when all were sent.
    // No socket, no buffer or a size out of range logs "Send failed!"; a failure of the socket itself
    // just returns false.
    bool Send(const Endpoint& destination, std::span<const std::uint8_t> buffer, int size);
    // Receives one waiting datagram into `buffer`: its length, or 0 when none is waiting (a socket
    // error counts as none waiting).
    int Receive(std::span<std::uint8_t> buffer, Endpoint* from);

  protected:
    virtual bool BindPort(std::uint16_t port);
    virtual void CloseSocket();
    virtual bool IsBound() const;
    virtual bool SendTo(const Endpoint& destination, const std::uint8_t* data, int size);
    virtual int ReceiveFrom(std::uint8_t* buffer, int capacity, Endpoint* from);

  private:
    engine::UdpSocket udp_;
    std::uint16_t port_ = 0;
};

}  // namespace Dorvek::Network::Internal
