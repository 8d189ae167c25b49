#pragma once
// HTTP/1.1 over a plain loopback socket, byte by byte as a test or a load generator needs it: open
// connections that send nothing or a byte now and then, and timed exchanges on a keep-alive
// connection whose replies are read whole (Content-Length framing, as dorvek-web answers).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace dorvek::test {

// A connected, blocking socket to 127.0.0.1:port (-1 when refused).
inline int ConnectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

inline bool SendAll(int fd, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// True when the peer has closed the connection (or reset it) within `ms`; bytes it sends meanwhile are
// read and dropped.
inline bool ClosedWithin(int fd, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char buffer[4096];
    for (;;) {
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                .count());
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
}

inline std::string PostRequest(const std::string& path, const std::string& token, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
           (token.empty() ? std::string() : "token: " + token + "\r\n") +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One keep-alive connection for request/reply exchanges, opened again when the server closes it.
class RawHttpConnection {
  public:
    explicit RawHttpConnection(int port) : port_(port), fd_(ConnectLoopback(port)) {}
    ~RawHttpConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawHttpConnection(const RawHttpConnection&) = delete;
    RawHttpConnection& operator=(const RawHttpConnection&) = delete;

    // The reply's status and body; status 0 when the connection failed or no whole reply came within
    // `timeoutMs`.
    int Exchange(const std::string& request, std::string& body, int timeoutMs = 10000) {
        if (fd_ < 0) fd_ = ConnectLoopback(port_);
        if (fd_ < 0 || !SendAll(fd_, request)) return Fail();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::size_t headerEnd;
        while ((headerEnd = in_.find("\r\n\r\n")) == std::string::npos)
            if (!Receive(until)) return Fail();
        const int status = std::atoi(in_.c_str() + 9);
        std::size_t length = 0;
        const std::size_t at = in_.find("Content-Length: ");
        if (at != std::string::npos && at < headerEnd)
            length = std::strtoul(in_.c_str() + at + 16, nullptr, 10);
        const std::size_t bodyStart = headerEnd + 4;
        while (in_.size() < bodyStart + length)
            if (!Receive(until)) return Fail();
        body.assign(in_, bodyStart, length);
        const std::size_t closes = in_.find("Connection: close");
        in_.erase(0, bodyStart + length);
        if (closes != std::string::npos && closes < headerEnd) {
            ::close(fd_);
            fd_ = -1;
            in_.clear();
        }
        return status;
    }

  private:
    int Fail() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        in_.clear();
        return 0;
    }
    bool Receive(std::chrono::steady_clock::time_point until) {
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                .count());
        pollfd p{fd_, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0) return false;
        char buffer[16384];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        in_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    int port_;
    int fd_;
    std::string in_;
};

}  // namespace dorvek::test
