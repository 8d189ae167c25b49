/*
 * Serves HTTP/1.1 from one shared epoll set. Run() starts the threads and then acts as the sweeper
 * itself, while EventLoop() passes an event to Accept() or, under the connection's mutex, to
 * Serve(). From there ReadAndProcess() feeds the reader, Process() acts on its state, and
 * Respond() with ContinueWriting() sends the reply. While the threads run, a registered connection
 * is freed only by the thread that took its event; the sweeper and Accept() merely shut its socket
 * down, which makes that event come. Where both locks are needed, connectionsMutex_ is taken
 * before a connection's own mutex. Bind() must succeed before Run() does anything.
 */
#include "server/web/HttpServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

namespace dorvek::web {

namespace {

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// Ignores ASCII case, so an Expect value of "100-Continue" matches as well.
bool SameText(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// Markers in epoll's data for the two sockets that are not connections.
char listenerTag, wakeTag;

}  // namespace

// One accepted socket and how far its current request and reply have come. Accept() creates it and
// connections_ owns it until Close() or the destructor deletes it. Its address is also the pointer
// in epoll's data, so it must not move or be freed while an event for it can still be delivered.
struct HttpServer::Connection {
    Connection(int descriptor, std::string address, const HttpLimits& limits)
        : fd(descriptor), remote(std::move(address)), reader(limits) {}
    // Picks the method that Serve() calls for the next event: Writing resumes a reply the socket
    // could not take whole, Draining drops the rest of a refused body after the reply.
    enum class Phase { Reading, Writing, Draining };
    // What the deadline is for (the counter a time-out adds to).
    enum class Wait { Idle, Head, Body, Write, Drain };

    const int fd;
    const std::string remote;
    // Held by the thread serving the connection's event (for the whole request, handler included)
    // and, with try_lock, by the sweeper, which so never touches a connection in use.
    std::mutex mutex;
    HttpRequestReader reader;
    Phase phase = Phase::Reading;
    // Changed together with `deadline`; otherwise a time-out would be added to the wrong counter.
    Wait wait = Wait::Idle;
    // Milliseconds on the NowMs() clock; 0 means no deadline to Sweep().
    std::int64_t deadline = 0;
    // When the connection was accepted or its last reply went out in full. Both the idle deadline
    // and the choice of a connection to evict count from here.
    std::int64_t idleSince = 0;
    // Process() comes past the head check again whenever more of the body arrives; this keeps the
    // check to once per request. Respond() clears it for the next one.
    bool headChecked = false;
    bool continueSent = false;
    bool answered = false;      // a reply has just gone out in full
    bool requestTimed = false;  // the head deadline is set for the request being read
    bool bodyTimed = false;
    // The serialized reply, of which the first `sent` bytes have been taken by the socket. It has
    // to outlive the event, since a slow client may need several.
    std::string out;
    std::size_t sent = 0;
    bool closeAfterWrite = false;
    std::size_t drainAfterWrite = 0;  // bytes of a refused body to read and drop before closing
    bool shut = false;                // shut down by the sweeper; its next event closes it
};

HttpServer::HttpServer(HttpServerOptions options, Handler handler, HeadCheck headCheck)
    : options_(std::move(options)), handler_(std::move(handler)), headCheck_(std::move(headCheck)) {}

HttpServer::~HttpServer() {
    Stop();
    // Connections still in the set when Run() stopped waiting for them. No lock is taken here, so
    // Run() must have returned before the server is destroyed.
    for (Connection* c : connections_) {
        ::close(c->fd);
        delete c;
    }
    if (listenFd_ >= 0) ::close(listenFd_);
    if (epollFd_ >= 0) ::close(epollFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

// The steady clock does not jump when the system time is set, so such a change neither fires nor
// delays a time-out.
std::int64_t HttpServer::NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Fractions of a second count down to the millisecond: 2.5 gives now + 2500.
std::int64_t HttpServer::Deadline(double seconds) const {
    return NowMs() + static_cast<std::int64_t>(seconds * 1000);
}

bool HttpServer::Bind() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is passed as digits, so AI_NUMERICSERV spares a service name lookup; AI_PASSIVE
    // makes an empty node name unnecessary to special-case only when null, and has no effect on a
    // given host.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(options_.port);
    if (::getaddrinfo(options_.host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr)
        return false;
    // A host may resolve to several addresses, IPv4 and IPv6. The first one that can be both bound
    // and listened on is used and the rest are left alone.
    for (addrinfo* a = found; a != nullptr && listenFd_ < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0)
            listenFd_ = fd;
        else
            ::close(fd);
    }
    ::freeaddrinfo(found);
    if (listenFd_ < 0) return false;
    // Asks the socket for its port instead of copying the option: with port 0 the kernel has just
    // chosen one, and Port() must report that.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    // One-shot, so a single thread at a time is in Accept(), which re-arms the listener when it is
    // done.
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.ptr = &listenerTag;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev);
    // Level-triggered and never read: once written, it wakes every thread so they all see the end.
    ev.events = EPOLLIN;
    ev.data.ptr = &wakeTag;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
    return true;
}

void HttpServer::Run() {
    if (listenFd_ < 0) return;
    running_ = true;
    // A thread count of 0 or less still gives one thread; with none, nothing would take events.
    for (int i = 0; i < std::max(1, options_.threads); ++i) threads_.emplace_back([this] { EventLoop(); });
    // This thread is the sweeper, so a time-out is noticed at the first sweep after its deadline,
    // roughly 50 ms late at worst unless the sweep itself is held up.
    while (!stopping_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Sweep(false);
    }
    // No new connections; those without a request in hand close now, the others after their reply.
    ::shutdown(listenFd_, SHUT_RDWR);
    const std::int64_t until = Deadline(5);
    // Sweeping is repeated because a connection skipped while its handler ran may be waiting for a
    // new request by the next round.
    for (;;) {
        Sweep(true);
        {
            // Taken only after Sweep() has released the same mutex, and released again before the
            // sleep, because Close() needs it to take connections out of the set.
            std::lock_guard lock(connectionsMutex_);
            if (connections_.empty() || NowMs() >= until) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Must be set before the write below: the wake event makes threads test this flag again, and
    // one that still saw false would go back to waiting.
    exiting_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    running_ = false;
}

void HttpServer::Stop() {
    // Only sets a flag, so it returns at once; Run() sees it after its current pause and does the
    // actual shutting down.
    stopping_ = true;
}

void HttpServer::EventLoop() {
    while (!exiting_) {
        // One event at a time: a thread that takes a slow request holds no one else's event.
        epoll_event ev{};
        const int n = ::epoll_wait(epollFd_, &ev, 1, -1);
        // An interrupted wait returns -1 and is simply tried again.
        if (n <= 0) continue;
        if (ev.data.ptr == &wakeTag) continue;
        if (ev.data.ptr == &listenerTag) {
            Accept();
            continue;
        }
        Connection* c = static_cast<Connection*>(ev.data.ptr);
        // The result is carried out of the locked block because Close() deletes the connection
        // together with its mutex, which must be unlocked by then.
        bool keep;
        {
            std::lock_guard lock(c->mutex);
            keep = Serve(*c);
        }
        if (!keep) Close(c);
    }
}

// Takes what is queued on the non-blocking listener, at most 64 connections per event, so the
// thread gets back to other work during a flood. What is left over is reported again once the
// listener is re-armed.
void HttpServer::Accept() {
    for (int i = 0; i < 64 && !stopping_; ++i) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const int fd =
            ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors: the pending connection stays queued; a pause keeps this from spinning.
            if (errno == EMFILE || errno == ENFILE)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            break;
        }
        ++counters_.accepted;
        int one = 1;
        // Replies go out as one write, but without this Nagle would hold a reply behind a delayed ACK.
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Stays "?" for an address family other than the two below.
        char text[INET6_ADDRSTRLEN] = "?";
        if (from.ss_family == AF_INET)
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&from)->sin_addr, text, sizeof text);
        else if (from.ss_family == AF_INET6)
            ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&from)->sin6_addr, text, sizeof text);
        auto* c = new Connection(fd, text, options_.limits);
        c->idleSince = NowMs();
        c->deadline = Deadline(options_.idleSeconds);
        {
            std::lock_guard lock(connectionsMutex_);
            // The count, the eviction and the insert happen under one lock, so the sweeper and
            // Close() cannot change the set in between.
            if (connections_.size() >= options_.maxConnections) {
                // Make room by closing the connection that has waited longest with no request.
                // The best candidate so far stays locked, so it cannot take a request meanwhile; one
                // in use is never waited for.
                Connection* oldest = nullptr;
                for (Connection* other : connections_) {
                    if (!other->mutex.try_lock()) continue;
                    // Only a connection that has sent nothing of a request qualifies. With
                    // idleSince values 1000, 500 and 800 met in this order, the first is held,
                    // then given up for 500, and 800 is unlocked again at once.
                    if (!other->shut && other->phase == Connection::Phase::Reading &&
                        !other->reader.Started() &&
                        (oldest == nullptr || other->idleSince < oldest->idleSince)) {
                        if (oldest != nullptr) oldest->mutex.unlock();
                        oldest = other;
                    } else {
                        other->mutex.unlock();
                    }
                }
                if (oldest == nullptr) {
                    ++counters_.refusedFull;
                    ::close(fd);
                    // Deleted directly and not through Close(): it was never put in the set or
                    // counted as open.
                    delete c;
                    continue;
                }
                ::shutdown(oldest->fd, SHUT_RDWR);
                // The evicted connection stays in the set until its hang-up event is served, so
                // the set can be above the limit for a moment. `shut` keeps it from being picked a
                // second time.
                oldest->shut = true;
                oldest->mutex.unlock();
                ++counters_.evictedIdle;
            }
            connections_.insert(c);
        }
        // Counted before the socket joins epoll. From the epoll_ctl below on, another thread may
        // serve, close and delete `c`, so nothing after that call may touch it.
        ++counters_.open;
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
        ev.data.ptr = c;
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
    }
    // Once stopping, the listener is left disarmed, and no thread enters Accept() for it again.
    if (stopping_) return;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.ptr = &listenerTag;
    ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, listenFd_, &ev);
}

// A one-shot event is disabled once delivered, so a connection that is to wait must come through
// here or it would never be served again. The caller still holds the mutex, so a thread that gets
// the new event at once waits until Serve() has returned.
void HttpServer::Arm(Connection& c, std::uint32_t events) {
    epoll_event ev{};
    ev.events = events | EPOLLRDHUP | EPOLLONESHOT;
    ev.data.ptr = &c;
    ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, c.fd, &ev);
}

// Called without the connection's mutex. It leaves the set first, so neither the sweeper nor
// Accept() can find it any more; only then is the descriptor closed, since its number may be
// reused at once. Closing also takes it out of the epoll set.
void HttpServer::Close(Connection* c) {
    {
        std::lock_guard lock(connectionsMutex_);
        connections_.erase(c);
    }
    ::close(c->fd);
    --counters_.open;
    delete c;
}

// Shuts down connections past their deadline or, when `stopping`, those not in the middle of a
// reply. It never frees one, as an event holding its pointer may already be on its way to a
// thread.
void HttpServer::Sweep(bool stopping) {
    const std::int64_t now = NowMs();
    std::lock_guard lock(connectionsMutex_);
    for (Connection* c : connections_) {
        if (!c->mutex.try_lock()) continue;  // a request is being served on it
        bool expire = false;
        if (!c->shut) {
            // A reply under way is left to finish, though its write deadline still holds through
            // the branch below. Connections ended by the stop are not counted as time-outs.
            if (stopping && c->phase != Connection::Phase::Writing) {
                expire = true;
            } else if (c->deadline != 0 && now >= c->deadline) {
                expire = true;
                switch (c->wait) {
                    case Connection::Wait::Idle:
                        ++counters_.idleTimeouts;
                        break;
                    case Connection::Wait::Head:
                        ++counters_.headerTimeouts;
                        break;
                    case Connection::Wait::Body:
                        ++counters_.bodyTimeouts;
                        break;
                    case Connection::Wait::Write:
                        ++counters_.writeTimeouts;
                        break;
                    case Connection::Wait::Drain:
                        break;
                }
            }
        }
        if (expire) {
            // Its armed event fires at once (hang-up); the thread that takes it closes the connection.
            ::shutdown(c->fd, SHUT_RDWR);
            c->shut = true;
        }
        c->mutex.unlock();
    }
}

// Builds the whole reply in one string so that it can go out in one send. Names and values are
// copied in unchanged, so the caller must supply valid header text.
std::string HttpServer::Serialize(const HttpResponse& r, bool headOnly, bool keepAlive, double idleSeconds) {
    std::string out;
    out.reserve(160 + (headOnly ? 0 : r.body.size()));
    out.append("HTTP/1.1 ")
        .append(std::to_string(r.status))
        .append(" ")
        .append(Reason(r.status))
        .append("\r\n");
    if (!r.contentType.empty()) out.append("Content-Type: ").append(r.contentType).append("\r\n");
    for (const auto& [name, value] : r.headers) out.append(name).append(": ").append(value).append("\r\n");
    // A 204 or 1xx reply has no body and must not announce a length. A HEAD reply keeps the length
    // of the body it leaves out.
    if (r.status != 204 && r.status >= 200)
        out.append("Content-Length: ").append(std::to_string(r.body.size())).append("\r\n");
    // HTTP/1.1 connections persist by default, so only closing has to be announced; the timeout is
    // a hint in whole seconds, 60.9 being sent as 60.
    if (keepAlive)
        out.append("Keep-Alive: timeout=")
            .append(std::to_string(static_cast<int>(idleSeconds)))
            .append("\r\n");
    else
        out.append("Connection: close\r\n");
    out.append("\r\n");
    if (!headOnly && r.status != 204) out.append(r.body);
    return out;
}

bool HttpServer::Serve(Connection& c) {
    Step step = Step::Read;
    switch (c.phase) {
        case Connection::Phase::Writing:
            step = ContinueWriting(c);
            // The reply is out, but the client may have sent its next request during it. Those
            // bytes can already be in the reader, where no socket event would report them, so they
            // are processed now.
            if (step == Step::Read) step = ReadAndProcess(c);
            break;
        case Connection::Phase::Draining:
            step = Drain(c);
            break;
        case Connection::Phase::Reading:
            step = ReadAndProcess(c);
            break;
    }
    return step != Step::Close;
}

// Sets the deadline for whichever part of a request is awaited, before the connection is armed
// again. The idle one is worked out from idleSince, so waking up without data does not extend it:
// idle since 1000 ms with 60 s allowed ends at 61000 ms each time.
void HttpServer::WaitForRequest(Connection& c) {
    HttpRequestReader& r = c.reader;
    if (!r.Started()) {
        c.wait = Connection::Wait::Idle;
        c.deadline = c.idleSince + static_cast<std::int64_t>(options_.idleSeconds * 1000);
    } else if (!r.HeadRead()) {
        // From the request's first byte, however slowly the rest comes.
        if (!c.requestTimed) {
            c.requestTimed = true;
            c.wait = Connection::Wait::Head;
            c.deadline = Deadline(options_.headerSeconds);
        }
    } else if (!c.bodyTimed) {
        c.bodyTimed = true;
        c.wait = Connection::Wait::Body;
        c.deadline = Deadline(options_.bodySeconds);
    }
}

HttpServer::Step HttpServer::ReadAndProcess(Connection& c) {
    // On the thread's stack, so a waiting connection holds no read buffer of its own.
    char buffer[64 * 1024];
    for (;;) {
        // Comes before recv because the reader may already hold a complete request, left from an
        // earlier read.
        const Step step = Process(c);
        if (step != Step::Read) return step;
        if (c.shut) return Step::Close;
        if (c.answered && c.reader.Buffered() == 0) {
            // Just answered, nothing behind it: the client's next request cannot be here yet, so wait
            // for it without a read that would only say so (re-arming reports bytes already there).
            c.answered = false;
            WaitForRequest(c);
            Arm(c, EPOLLIN);
            return Step::Wait;
        }
        c.answered = false;
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.reader.Feed(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The socket is empty for now. Bytes that arrive between this recv and Arm() are not lost,
        // since arming reports data that is already there.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitForRequest(c);
            Arm(c, EPOLLIN);
            return Step::Wait;
        }
        return Step::Close;  // the peer closed, or the connection failed
    }
}

// Loops for as long as the reader's state allows progress without new bytes. Read means more input
// is needed; Wait and Close come from a reply that could not be finished yet or that ends the
// connection.
HttpServer::Step HttpServer::Process(Connection& c) {
    HttpRequestReader& r = c.reader;
    for (;;) {
        switch (r.GetState()) {
            case HttpRequestReader::State::Refused: {
                HttpRequest& request = r.Request();
                request.remoteAddress = c.remote;
                const int status = r.RefusalStatus();
                HttpResponse response = handler_(request, status);
                // Where the next request would begin is unknown after one that could not be read,
                // so the connection cannot be used again.
                response.close = true;
                // A body too large for its announced length is read and dropped (up to a bound), so the
                // client reads the refusal instead of a reset; a chunked one is cut off at the limit.
                const std::size_t left =
                    status == 413 && r.HeadRead() && !request.chunked ? r.BodyBytesLeft() : 0;
                // All or nothing: with the default bound of 64 MiB, 10 MiB left are drained, while
                // 100 MiB left give 0 and the connection closes right after the reply.
                return Respond(c, response, left <= options_.maxDrainBytes ? left : 0);
            }
            case HttpRequestReader::State::Body: {
                // Runs before the interim reply below, so a client that waits for permission gets
                // the refusal instead of being told to send its body.
                if (const std::optional<Step> refused = CheckHead(c)) return *refused;
                const HttpRequest& request = r.Request();
                const std::string* expect = request.Header("Expect");
                // This state is met again with each further piece of the body, hence the flag.
                // HTTP/1.0 clients do not know interim replies and get none.
                if (!c.continueSent && expect != nullptr && SameText(*expect, "100-continue") &&
                    request.versionMinor == 1) {
                    c.continueSent = true;
                    static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                    // Best effort: 25 bytes into an empty send buffer; a client that gets none sends anyway.
                    [[maybe_unused]] const ssize_t sent =
                        ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
                }
                return Step::Read;
            }
            case HttpRequestReader::State::Head:
                return Step::Read;
            case HttpRequestReader::State::Complete: {
                // A body that came with its head is checked all the same.
                if (const std::optional<Step> refused = CheckHead(c)) return *refused;
                HttpRequest& request = r.Request();
                request.remoteAddress = c.remote;
                HttpResponse response;
                ++counters_.inHandler;
                try {
                    response = handler_(request, 0);
                } catch (const std::exception&) {
                    // Starts from an empty response with status 500. `close` stays false, so the
                    // connection can still be kept for the next request.
                    response = HttpResponse{};
                    response.status = 500;
                }
                --counters_.inHandler;
                const Step step = Respond(c, response, 0);
                // Read means the reply went out in full and the reader has moved on.
                if (step != Step::Read) return step;
                break;  // the next request, if the client sent one behind this
            }
        }
    }
}

// Gives the check a chance to refuse a request before its body is read. Without a check, or when
// it returns nothing, the request goes on.
std::optional<HttpServer::Step> HttpServer::CheckHead(Connection& c) {
    if (c.headChecked) return std::nullopt;
    c.headChecked = true;
    HttpRequest& request = c.reader.Request();
    request.remoteAddress = c.remote;
    if (!headCheck_) return std::nullopt;
    std::optional<HttpResponse> refusal = headCheck_(request);
    if (!refusal) return std::nullopt;
    refusal->close = true;
    // A chunked body announces no total, so there is no number of bytes to drain.
    const std::size_t left = request.chunked ? 0 : c.reader.BodyBytesLeft();
    return Respond(c, *refusal, left <= options_.maxDrainBytes ? left : 0);
}

HttpServer::Step HttpServer::Respond(Connection& c, const HttpResponse& response, std::size_t drainAfter) {
    HttpRequest& request = c.reader.Request();
    // Any one of these ends the connection: the response asks for it, the client does, the server
    // is stopping, or the request was not read to its end. In the last case the unread body would
    // be taken for the next request.
    const bool keepAlive = !response.close && request.keepAlive && !stopping_ &&
                           c.reader.GetState() == HttpRequestReader::State::Complete;
    // Serialized before Next(), because `request` belongs to the reader that Next() moves on.
    c.out = Serialize(response, request.method == "HEAD", keepAlive, options_.idleSeconds);
    c.sent = 0;
    c.closeAfterWrite = !keepAlive;
    c.drainAfterWrite = drainAfter;
    if (keepAlive) {
        c.reader.Next();
        c.headChecked = false;
        c.continueSent = false;
        c.requestTimed = false;
        c.bodyTimed = false;
    }
    return ContinueWriting(c);
}

// Sends until the reply is gone or the socket is full, and is entered again from Serve() when
// there is room. A 100,000-byte reply of which 40,000 were taken resumes at offset 40,000.
HttpServer::Step HttpServer::ContinueWriting(Connection& c) {
    while (c.sent < c.out.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would by default end the process.
        const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n > 0) {
            c.sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !c.shut) {
            // The deadline is set only on the first full buffer, so a client that takes a few
            // bytes now and then does not extend it.
            if (c.phase != Connection::Phase::Writing) {
                c.phase = Connection::Phase::Writing;
                c.wait = Connection::Wait::Write;
                c.deadline = Deadline(options_.writeSeconds);
            }
            Arm(c, EPOLLOUT);
            return Step::Wait;
        }
        return Step::Close;
    }
    c.out.clear();
    // Gives the memory back, so an idle connection does not hold on to the size of its last reply.
    c.out.shrink_to_fit();
    c.sent = 0;
    if (c.closeAfterWrite) {
        // With a body to drop, only the sending side is shut below: the client sees the end of the
        // reply while the server goes on reading. Closing with unread bytes would send a reset,
        // which can destroy a reply still on its way.
        if (c.drainAfterWrite == 0) return Step::Close;
        ::shutdown(c.fd, SHUT_WR);
        c.phase = Connection::Phase::Draining;
        c.wait = Connection::Wait::Drain;
        c.deadline = Deadline(options_.bodySeconds);
        return Drain(c);
    }
    c.phase = Connection::Phase::Reading;
    c.idleSince = NowMs();
    c.answered = true;
    return Step::Read;
}

// Reads and discards up to drainAfterWrite bytes, then has the connection closed; the peer closing
// or an error ends it early.
HttpServer::Step HttpServer::Drain(Connection& c) {
    char buffer[64 * 1024];
    while (c.drainAfterWrite > 0 && !c.shut) {
        // Never asks for more than is left, so the subtraction cannot wrap: with 100,000 left, the
        // first read takes at most 65,536 and, if it does, the next at most 34,464.
        const ssize_t n = ::recv(c.fd, buffer, std::min(sizeof buffer, c.drainAfterWrite), 0);
        if (n > 0) {
            c.drainAfterWrite -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Arm(c, EPOLLIN);
            return Step::Wait;
        }
        break;
    }
    return Step::Close;
}

}  // namespace dorvek::web
