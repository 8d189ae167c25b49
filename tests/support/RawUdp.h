#pragma once
// A bare UDP socket on 127.0.0.1 for tests that speak to a server datagram by datagram: what a
// hostile or broken peer would send, from as many source ports as a test opens.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace dorvek::test {

class RawUdp {
  public:
    // Bound to a free port of `ip` (host order; any 127.x.y.z is this machine, so tests can play
    // several hosts).
    explicit RawUdp(std::uint32_t ip = INADDR_LOOPBACK) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(ip);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        socklen_t len = sizeof sa;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    ~RawUdp() { ::close(fd_); }
    RawUdp(const RawUdp&) = delete;
    RawUdp& operator=(const RawUdp&) = delete;

    std::uint16_t Port() const { return port_; }
    int Fd() const { return fd_; }
    void SendTo(std::uint16_t port, const std::uint8_t* data, std::size_t size) const {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd_, data, size, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }
    void SendTo(std::uint16_t port, const std::vector<std::uint8_t>& d) const {
        SendTo(port, d.data(), d.size());
    }
    // The next datagram within `timeoutMs`, or nothing.
    std::optional<std::vector<std::uint8_t>> Receive(int timeoutMs = 0) const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
        std::vector<std::uint8_t> b(2048);
        const ssize_t n = ::recv(fd_, b.data(), b.size(), 0);
        if (n < 0) return std::nullopt;
        b.resize(static_cast<std::size_t>(n));
        return b;
    }
    // The next datagram within `timeoutMs` and the port it came from (for tests that play a server).
    std::optional<std::vector<std::uint8_t>> ReceiveFrom(std::uint16_t& fromPort, int timeoutMs = 0) const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
        std::vector<std::uint8_t> b(2048);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) return std::nullopt;
        b.resize(static_cast<std::size_t>(n));
        fromPort = ntohs(from.sin_port);
        return b;
    }
    // Everything waiting now.
    std::vector<std::vector<std::uint8_t>> Drain() const {
        std::vector<std::vector<std::uint8_t>> all;
        while (auto d = Receive(0)) all.push_back(*d);
        return all;
    }

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace dorvek::test
