#pragma once
// What an operator's collector does with a daemon's admin endpoint: one plain HTTP GET on 127.0.0.1,
// the status and body back, and the value of one metric line read from a Prometheus text.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

namespace dorvek::test {

struct HttpAnswer {
    int status = 0;
    std::string body;
};

inline HttpAnswer HttpGet(std::uint16_t port, const std::string& path) {
    HttpAnswer answer;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return answer;
    }
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char chunk[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        reply.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (reply.rfind("HTTP/1.1 ", 0) == 0) answer.status = std::stoi(reply.substr(9, 3));
    const auto body = reply.find("\r\n\r\n");
    if (body != std::string::npos) answer.body = reply.substr(body + 4);
    return answer;
}

// The value on the line that starts with `series` (a name, with its labels if it has any) and a space.
inline std::optional<double> MetricValue(const std::string& text, const std::string& series) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(series + " ", 0) == 0) return std::stod(line.substr(series.size() + 1));
    return std::nullopt;
}

}  // namespace dorvek::test
