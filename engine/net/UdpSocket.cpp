/*
 * Sends and receives IPv4 datagrams on a non-blocking socket and converts addresses to and from
 * text. Bind opens the socket; while it is closed, Send, Receive and LocalAddress return their
 * failure values. UdpAddress holds ip and port in host byte order, and the conversion to network
 * order happens only where an address meets a system call.
 */
#include "engine/net/UdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>

namespace engine {

namespace {

sockaddr_in ToSockaddr(const UdpAddress& a) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(a.port);
    sa.sin_addr.s_addr = htonl(a.ip);
    return sa;
}

}  // namespace

std::optional<std::uint32_t> UdpAddress::ParseIpv4(std::string_view text) {
    std::uint32_t ip = 0;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (p == end || *p != '.') return std::nullopt;
            ++p;
        }
        if (p == end || *p < '0' || *p > '9') return std::nullopt;
        unsigned value = 0;
        auto [next, ec] = std::from_chars(p, end, value);
        // The digit limit is separate from the value limit: "0001" has a value in range but is
        // refused for its four characters.
        if (ec != std::errc() || value > 255 || next - p > 3) return std::nullopt;
        p = next;
        ip = (ip << 8) | value;
    }
    if (p != end) return std::nullopt;
    return ip;
}

// Five digits can still spell 99999, so the value is tested as well as the length. Port 0 is
// refused.
std::optional<UdpAddress> UdpAddress::Parse(std::string_view text) {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto ip = ParseIpv4(text.substr(0, colon));
    if (!ip) return std::nullopt;
    std::string_view portText = text.substr(colon + 1);
    if (portText.empty() || portText.size() > 5) return std::nullopt;
    unsigned port = 0;
    auto [next, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (ec != std::errc() || next != portText.data() + portText.size() || port == 0 || port > 65535)
        return std::nullopt;
    return UdpAddress{*ip, static_cast<std::uint16_t>(port)};
}

std::string UdpAddress::ToString() const {
    return std::to_string((ip >> 24) & 0xFF) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
           std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF) + ":" + std::to_string(port);
}

UdpSocket::~UdpSocket() {
    Close();
}

// The old socket is closed first, so a failed Bind leaves the object closed and not on its former
// address.
bool UdpSocket::Bind(UdpAddress local) {
    Close();
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in sa = ToSockaddr(local);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void UdpSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Asking the system yields the real port after a Bind to port 0, which lets the system choose one.
UdpAddress UdpSocket::LocalAddress() const {
    if (fd_ < 0) return {};
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return {};
    return {ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

// False also covers a full send buffer: the call does not wait, and the datagram is not kept for
// later.
bool UdpSocket::Send(const UdpAddress& to, const void* data, std::size_t size) {
    if (fd_ < 0) return false;
    sockaddr_in sa = ToSockaddr(to);
    ssize_t sent;
    do {
        sent = ::sendto(fd_, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    } while (sent < 0 && errno == EINTR);
    return sent >= 0 && static_cast<std::size_t>(sent) == size;
}

// Returns the datagram's size, 0 when nothing is waiting and -1 on an error, so a caller can drain
// the socket by repeating while the result is positive.
int UdpSocket::Receive(void* buffer, std::size_t capacity, UdpAddress* from) {
    if (fd_ < 0) return -1;
    for (;;) {
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        // MSG_TRUNC makes the call report the datagram's real length, so an oversized one is seen.
        ssize_t n = ::recvfrom(fd_, buffer, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &len);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
            // A refused earlier send (ICMP port unreachable) surfaces here; it is not a datagram.
            if (errno == ECONNREFUSED) continue;
            return -1;
        }
        // An empty datagram would look like the 0 for nothing waiting, so it is skipped. One of
        // 1500 bytes read into a 1200-byte buffer has lost its end and is dropped whole.
        if (n == 0 || static_cast<std::size_t>(n) > capacity) continue;
        if (from != nullptr) *from = {ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
        return static_cast<int>(n);
    }
}

}  // namespace engine
