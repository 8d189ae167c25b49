#pragma once
// engine::UdpSocket: one non-blocking IPv4 UDP socket. The only place of the game that touches the
// operating system's socket interface. Sends and receives never wait; nothing here allocates after
// Bind(). Not thread-safe: one owner uses it from one thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// An IPv4 endpoint; `ip` is in host byte order (127.0.0.1 is 0x7F000001).
struct UdpAddress {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;

    bool operator==(const UdpAddress&) const = default;

    // "a.b.c.d" as a dotted-decimal literal (no name lookup); nothing for anything else.
    static std::optional<std::uint32_t> ParseIpv4(std::string_view text);
    // "a.b.c.d:port" with a decimal port 1..65535.
    static std::optional<UdpAddress> Parse(std::string_view text);
    static UdpAddress Loopback(std::uint16_t port) { return {0x7F000001u, port}; }
    std::string ToString() const;
};

class UdpSocket {
  public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Closes any socket held, then binds a new non-blocking one to `local` (ip 0 = all interfaces,
    // port 0 = any free port). Returns false when the port is taken or the system refuses.
    bool Bind(UdpAddress local);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // The bound address (with the actual port when bound to port 0).
    UdpAddress LocalAddress() const;

    // Sends one datagram; true only when all `size` bytes were sent.
    bool Send(const UdpAddress& to, const void* data, std::size_t size);
    // Receives one waiting datagram into `buffer`: its length, 0 when none is waiting, -1 on a socket
    // error. Datagrams larger than `capacity` and empty datagrams are discarded, never cut.
    int Receive(void* buffer, std::size_t capacity, UdpAddress* from);

    // For servers that run their own event loop on this socket.
    int NativeHandle() const { return fd_; }

  private:
    int fd_ = -1;
};

}  // namespace engine
