#pragma once
// dorvek-web's HTTP/1.1 front end: many connections on a few threads. The threads share one epoll set
// in which every connection is armed for one event at a time; the thread that takes a connection's
// event reads what has arrived without waiting and, once a request is complete, runs the handler and
// writes the reply. An idle keep-alive connection or one that sends a byte now and then costs a file
// descriptor and a few hundred bytes, never a thread, so no number of them holds an honest request up.
//
// Deadlines: a request's head must be complete within `headerSeconds` of its first byte, its body
// within `bodySeconds` of the head, a reply must be taken within `writeSeconds`, and a connection with
// no request under way is closed after `idleSeconds`. At `maxConnections`, a new connection closes the
// longest-idle one (or is refused when every one is busy with a request).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "server/web/HttpRequest.h"

namespace dorvek::web {

struct HttpResponse {
    int status = 200;
    std::string contentType;  // empty: no Content-Type
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool close = false;  // close the connection after this reply
};

struct HttpServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;  // 0 picks a free one
    int threads = 8;
    HttpLimits limits;
    double headerSeconds = 10;
    double bodySeconds = 30;
    double writeSeconds = 10;
    double idleSeconds = 60;
    std::size_t maxConnections = 10000;
    // A body refused for its announced length is read and dropped up to this many bytes before the
    // connection closes, so the client reads the refusal instead of a reset.
    std::size_t maxDrainBytes = 64 * 1024 * 1024;
};

struct HttpServerCounters {
    std::atomic<std::uint64_t> accepted{0};
    std::atomic<std::uint64_t> refusedFull{0};  // closed at once: every connection busy
    std::atomic<std::uint64_t> evictedIdle{0};  // idle ones closed for a new connection
    std::atomic<std::uint64_t> headerTimeouts{0};
    std::atomic<std::uint64_t> bodyTimeouts{0};
    std::atomic<std::uint64_t> idleTimeouts{0};
    std::atomic<std::uint64_t> writeTimeouts{0};
    std::atomic<std::int64_t> open{0};
    std::atomic<std::int64_t> inHandler{0};  // requests being handled now
};

class HttpServer {
  public:
    // Answers a complete request. A request that could not be read arrives with `refusal` set to the
    // status to answer (400, 413, 414, 431, 408 never: timed-out requests get no reply).
    using Handler = std::function<HttpResponse(HttpRequest& request, int refusal)>;
    // Asked once a request's head is read, before its body: a reply refuses the request unread.
    using HeadCheck = std::function<std::optional<HttpResponse>(const HttpRequest& request)>;

    HttpServer(HttpServerOptions options, Handler handler, HeadCheck headCheck = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // False (errno kept) when the address cannot be bound.
    bool Bind();
    int Port() const { return port_; }
    // Serves until Stop(): requests in flight finish and get "Connection: close", connections without
    // one are closed, and after at most 5 s every thread has ended.
    void Run();
    // Safe from any thread, before or during Run().
    void Stop();
    bool Running() const { return running_; }

    const HttpServerCounters& Counters() const { return counters_; }

    // The bytes of a reply as sent (HEAD: without the body).
    static std::string Serialize(const HttpResponse& response, bool headOnly, bool keepAlive,
                                 double idleSeconds);

  private:
    struct Connection;
    // What a connection does next: read more of its request, wait for its armed event, or close.
    enum class Step { Read, Wait, Close };
    void EventLoop();
    void Accept();
    // Serves one event of `c` (its mutex held); false when the connection is to be closed.
    bool Serve(Connection& c);
    Step ReadAndProcess(Connection& c);
    // Runs what the reader has: refusals, the head check, complete requests (pipelined ones too).
    Step Process(Connection& c);
    // The head check, once per request: a refusal's step, or nothing when the request goes on.
    std::optional<Step> CheckHead(Connection& c);
    Step Respond(Connection& c, const HttpResponse& response, std::size_t drainAfter);
    Step ContinueWriting(Connection& c);
    Step Drain(Connection& c);
    void WaitForRequest(Connection& c);
    void Arm(Connection& c, std::uint32_t events);
    void Close(Connection* c);
    void Sweep(bool stopping);
    std::int64_t NowMs() const;
    std::int64_t Deadline(double seconds) const;

    HttpServerOptions options_;
    Handler handler_;
    HeadCheck headCheck_;
    int listenFd_ = -1;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> exiting_{false};
    std::atomic<bool> running_{false};
    std::mutex connectionsMutex_;
    std::unordered_set<Connection*> connections_;
    std::vector<std::thread> threads_;
    HttpServerCounters counters_;
};

}  // namespace dorvek::web
