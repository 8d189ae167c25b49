/*
 * Answers HTTP requests for a client under test from a background thread. The constructor opens a
 * listening socket and starts Serve(), which accepts a connection, lets Handle() read one request,
 * pass it to the test's handler and write the answer, and then closes the connection. The handler
 * runs on the server thread, so state it shares with the test needs its own synchronisation; the
 * server shares only an atomic stop flag and request counter. The port is known before the thread
 * starts, so Port() and Url() are valid once the constructor returns.
 */
#pragma once
// A minimal HTTP/1.1 server on 127.0.0.1 and a free port for the transfer tests: one connection at a
// time, each answered by a handler and closed. Small on purpose so the tests depend on nothing but
// sockets; the web server's own tests use the real server stack.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include "tests/support/FreePort.h"

#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace dorvek::test {

struct Request {
    std::string method;
    std::string path;  // without the query
    std::string query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

struct Response {
    int status = 200;
    std::string body;
    std::string extraHeaders;     // full lines, each ending in "\r\n"
    bool dropConnection = false;  // close without answering
};

class LocalHttpServer {
  public:
    using Handler = std::function<Response(const Request&)>;

    explicit LocalHttpServer(Handler handler) : handler_(std::move(handler)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 makes the kernel pick a free port; getsockname below reads back which one it was.
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 64);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LocalHttpServer() {
        // The join waits for the current poll timeout or the connection in hand. The socket is
        // closed after it, because the thread still polls fd_ until then.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int RequestCount() const { return count_; }

    // A port that nothing listens on (bound and closed again).
    static int UnusedPort() { return dorvek::test::FreeTcpPort(); }

  private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms timeout bounds how long an idle server takes to notice stop_.
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            Handle(c);
            ::close(c);
        }
    }
    void Handle(int c) {
        std::string in;
        char buf[4096];
        std::size_t headerEnd = std::string::npos;
        // TCP may deliver the headers in pieces, so the text is gathered until the blank line that
        // ends them.
        while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            in.append(buf, static_cast<std::size_t>(n));
        }
        Request req;
        std::size_t lineEnd = in.find("\r\n");
        std::string first = in.substr(0, lineEnd);
        // For "GET /a?b=1 HTTP/1.1" s1 is 3 and s2 is 10, so the target is "/a?b=1", the path "/a"
        // and the query "b=1".
        std::size_t s1 = first.find(' '), s2 = first.find(' ', s1 + 1);
        req.method = first.substr(0, s1);
        std::string target = first.substr(s1 + 1, s2 - s1 - 1);
        std::size_t q = target.find('?');
        req.path = target.substr(0, q);
        if (q != std::string::npos) req.query = target.substr(q + 1);
        std::size_t pos = lineEnd + 2;
        // headerEnd is where the last header line's own line break begins, so that line is still
        // parsed and pos then steps past headerEnd.
        while (pos < headerEnd) {
            std::size_t e = in.find("\r\n", pos);
            std::string line = in.substr(pos, e - pos);
            std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                std::string value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.erase(0, 1);
                req.headers[name] = value;
            }
            pos = e + 2;
        }
        std::size_t length =
            req.headers.count("content-length") ? std::stoul(req.headers["content-length"]) : 0;
        // Body bytes that arrived together with the headers are kept; the loop reads only what is
        // left.
        req.body = in.substr(headerEnd + 4);
        while (req.body.size() < length) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            req.body.append(buf, static_cast<std::size_t>(n));
        }
        // A request the handler then drops still counts; one cut short above does not.
        ++count_;
        Response res = handler_(req);
        if (res.dropConnection) return;
        std::string out =
            "HTTP/1.1 " + std::to_string(res.status) + " X\r\n" + res.extraHeaders + "Connection: close\r\n";
        if (res.status != 204 && res.status != 304)
            out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
        out += "\r\n" + res.body;
        std::size_t sent = 0;
        while (sent < out.size()) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
            // that hung up into an error return instead of a SIGPIPE that would end the test
            // process.
            ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    Handler handler_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    std::thread thread_;
};

}  // namespace dorvek::test
