/*
 * Serves a daemon's metrics and health over HTTP from one background thread. Open checks the
 * address, binds the socket and starts the thread; Loop takes one connection at a time,
 * ServeConnection reads the request and writes the reply, and Serve picks the answer from the
 * request's first line alone. The constructor's two callbacks supply the content and run on that
 * thread during a request, so they must be able to read the daemon's state from there. Close
 * raises stop_, wakes the thread and joins it before the descriptors are closed.
 */
#include "server/common/AdminEndpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>

namespace dorvek::admin {

namespace {

// Integers print as integers; others with enough digits to read back.
std::string Number(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    char text[64];
    // Below 1e15 a double holds whole numbers exactly, so 3.0 prints as 3; from 1e15 up the short
    // form takes over and 1e15 prints as 1e+15.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", v);
    else
        std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

constexpr int kReadTimeoutMs = 2000;
constexpr std::size_t kMaxRequestBytes = 4096;

}  // namespace

std::string PrometheusText(const std::vector<Sample>& samples) {
    std::string text;
    std::set<std::string> described;
    for (const Sample& s : samples) {
        // insert reports true only for a name not seen yet, so two samples of one name share a
        // single HELP and TYPE pair. Samples are not regrouped: the caller's order is the output
        // order.
        if (described.insert(s.name).second) {
            text += "# HELP " + s.name + " " + s.help + "\n";
            text += "# TYPE " + s.name + " " + s.type + "\n";
        }
        text += s.name;
        // Labels go in as they are, so quoting and escaping them is up to the caller.
        if (!s.labels.empty()) text += "{" + s.labels + "}";
        text += " " + Number(s.value) + "\n";
    }
    return text;
}

AdminEndpoint::AdminEndpoint(Collect collect, Health health)
    : collect_(std::move(collect)), health_(std::move(health)) {}

AdminEndpoint::~AdminEndpoint() {
    Close();
}

bool AdminEndpoint::Open(const std::string& address, std::string& error) {
    Close();
    const auto colon = address.rfind(':');
    in_addr ip{};
    char* end = nullptr;
    const long port = colon == std::string::npos ? -1 : std::strtol(address.c_str() + colon + 1, &end, 10);
    if (colon == std::string::npos || ::inet_pton(AF_INET, address.substr(0, colon).c_str(), &ip) != 1 ||
        end == nullptr || *end != '\0' || port < 0 || port > 65535) {
        error = "admin address must be IPV4:PORT, got " + address;
        return false;
    }
    // In host byte order the first octet sits in the top eight bits, so this one test admits the
    // whole 127 block.
    if ((ntohl(ip.s_addr) >> 24) != 127) {
        error = "admin address must be a loopback address (127.x.y.z), got " + address;
        return false;
    }
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = ip;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(listen_, 16) != 0) {
        // The message is built before close, which could overwrite errno.
        error = "admin " + address + ": " + std::strerror(errno);
        if (listen_ >= 0) ::close(listen_);
        listen_ = -1;
        return false;
    }
    // With port 0 the kernel chooses the port, so the real one is read back for Port().
    socklen_t len = sizeof sa;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Reset before the thread starts: an earlier Close leaves it true, and Loop would return at
    // once.
    stop_ = false;
    thread_ = std::thread([this] { Loop(); });
    return true;
}

// A second call finds no joinable thread and both descriptors at -1, so it does nothing. It must
// not be called from a callback, which runs on the very thread joined here.
void AdminEndpoint::Close() {
    if (thread_.joinable()) {
        // Set before the write, so that the woken Loop already sees it.
        stop_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (listen_ >= 0) ::close(listen_);
    if (wake_ >= 0) ::close(wake_);
    listen_ = wake_ = -1;
}

void AdminEndpoint::Loop() {
    while (!stop_) {
        pollfd p[2] = {{listen_, POLLIN, 0}, {wake_, POLLIN, 0}};
        // A wake-up or a timeout leaves POLLIN unset on the listener and goes back to the stop_
        // test.
        if (::poll(p, 2, 1000) <= 0 || (p[0].revents & POLLIN) == 0) continue;
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ServeConnection(fd);
        ::close(fd);
    }
}

void AdminEndpoint::ServeConnection(int fd) const {
    // The request line and headers, up to the blank line, within the deadline; the body (there is
    // none for GET) is not read.
    std::string request;
    // One deadline covers the whole read, so a client sending a byte at a time cannot stretch it:
    // after 1500 ms the next poll waits at most 500.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
    while (request.find("\r\n\r\n") == std::string::npos && request.find("\n\n") == std::string::npos &&
           request.size() < kMaxRequestBytes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return;
        char chunk[1024];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        request.append(chunk, static_cast<std::size_t>(n));
    }
    const Answer a = Serve(request.substr(0, request.find_first_of("\r\n")));
    const char* reason = a.status == 200   ? "OK"
                         : a.status == 503 ? "Service Unavailable"
                         : a.status == 405 ? "Method Not Allowed"
                                           : "Not Found";
    const std::string reply =
        "HTTP/1.1 " + std::to_string(a.status) + " " + reason + "\r\nContent-Type: " + a.contentType +
        "\r\nContent-Length: " + std::to_string(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body;
    std::size_t sent = 0;
    while (sent < reply.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, kReadTimeoutMs) <= 0) return;
        // send may take only part of the reply, hence the loop; MSG_NOSIGNAL makes a client that
        // hung up an error return instead of a SIGPIPE.
        const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// "GET /metrics?x=1 HTTP/1.1" splits into GET and /metrics. The path is tested before the method,
// so a POST to an unknown path gets 404 and a POST to /health gets 405.
AdminEndpoint::Answer AdminEndpoint::Serve(const std::string& requestLine) const {
    Answer a;
    const auto space = requestLine.find(' ');
    const std::string method = requestLine.substr(0, space);
    std::string path = space == std::string::npos ? "" : requestLine.substr(space + 1);
    path = path.substr(0, path.find(' '));
    path = path.substr(0, path.find('?'));
    if (path != "/metrics" && path != "/health") {
        a.body = "not found\n";
        return a;
    }
    if (method != "GET") {
        a.status = 405;
        a.body = "only GET\n";
        return a;
    }
    if (path == "/metrics") {
        a.status = 200;
        a.contentType = "text/plain; version=0.0.4; charset=utf-8";
        a.body = PrometheusText(collect_());
        return a;
    }
    std::string why;
    const bool healthy = health_(why);
    a.status = healthy ? 200 : 503;
    a.body = healthy ? "ok\n" : why + "\n";
    return a;
}

}  // namespace dorvek::admin
