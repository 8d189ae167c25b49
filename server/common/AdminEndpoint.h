#pragma once
// An operator's window into a daemon: a plain HTTP endpoint on a loopback address that serves
// `GET /metrics` (the Prometheus text format) and `GET /health` (200 "ok", or 503 with the reason).
// It runs on a thread of its own and answers one short request per connection, so nothing it does
// waits on the daemon's own work beyond the moment its callbacks take to read the figures. Only
// loopback addresses are accepted: the figures are for the machine's own collector (or a tunnel).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace dorvek::admin {

// One figure: `name` (with the daemon's prefix), its kind ("counter" or "gauge"), a help text, and
// optional labels written as they go between the braces (`room="3"`).
struct Sample {
    std::string name;
    const char* type = "gauge";
    std::string help;
    double value = 0;
    std::string labels;
};

// The text exposition format (version 0.0.4) of `samples`: HELP and TYPE once per name, in the
// order names first appear, then each sample's line.
std::string PrometheusText(const std::vector<Sample>& samples);

class AdminEndpoint {
  public:
    using Collect = std::function<std::vector<Sample>()>;
    // Whether the daemon is healthy; when not, `why` says what is wrong.
    using Health = std::function<bool(std::string& why)>;

    AdminEndpoint(Collect collect, Health health);
    ~AdminEndpoint();
    AdminEndpoint(const AdminEndpoint&) = delete;
    AdminEndpoint& operator=(const AdminEndpoint&) = delete;

    // Listens on `address` ("127.0.0.1:PORT", port 0 picks one) and starts serving; false with the
    // reason when the address is not loopback or cannot be bound.
    bool Open(const std::string& address, std::string& error);
    void Close();
    std::uint16_t Port() const { return port_; }

    // The answer to one request's first line ("GET /metrics HTTP/1.1"): the status line's code and
    // the body. Exposed for tests.
    struct Answer {
        int status = 404;
        std::string contentType = "text/plain; charset=utf-8";
        std::string body;
    };
    Answer Serve(const std::string& requestLine) const;

  private:
    void Loop();
    void ServeConnection(int fd) const;

    Collect collect_;
    Health health_;
    int listen_ = -1;
    int wake_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace dorvek::admin
