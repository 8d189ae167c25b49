#pragma once
// The realtime daemon's network side: N threads, each with its own UDP socket on one port
// (SO_REUSEPORT). Thread t owns the rooms r with r % N == t. A socket filter in the kernel reads the
// room of each relay, and of a seated client's Ping, Leave and Logout, and puts it on its owner's
// socket, so a client's requests and relays are handled in the order sent; every other datagram is
// spread by source address, so a client's requests always reach the same thread, in order. Each thread
// receives a batch with recvmmsg and has Core check and handle it under one short lock (Core keeps every
// session and room); what that produces is queued, still under the lock, on the thread owning its room or,
// for answers, on the receiving thread; without the filter (steer_by_room off, or a kernel that refuses it)
// relays are handed over that way too. Each thread sends its queue with sendmmsg on its own socket. So the
// expensive part (the kernel's sending, fifteen datagrams for each relay to a full room) runs on every core,
// while every member of a room hears the room's relays in the one order Core handled them.
//
// Housekeeping (time-outs, counters, stopping) runs on the thread that called Run(), which takes the
// lock between batches; a batch holds it for at most 16 datagrams, so housekeeping is served within
// milliseconds under any load. Relays that waited longer than max_relay_delay are dropped, counted.
// Tests step it in-process with RunOnce() instead (every socket, on the calling thread).

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/common/AdminEndpoint.h"
#include "server/realtime/Config.h"
#include "server/realtime/Core.h"
#include "server/realtime/FreshnessGate.h"
#include "server/realtime/ReceiveBatch.h"
#include "server/realtime/SendQueue.h"

namespace dorvek::realtime {

class Server {
  public:
    // A pass of RunOnce handles at most this many batches per socket, or stops after this long.
    static constexpr int kMaxBatchesPerPass = 64;
    static constexpr double kMaxPassSeconds = 0.02;
    // Datagrams one thread sends before it looks at its socket and at stopping again.
    static constexpr int kSendBurst = 1024;
    // How long a thread keeps looking for work before it sleeps: under load it never sleeps, so no one
    // pays for waking it.
    static constexpr double kSpinSeconds = 0.00005;

    explicit Server(const Config& config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the listen address on every thread's socket; false with the reason when it cannot.
    bool Open(std::string& error);
    void Close();
    // The bound address (the actual port when the config asked for port 0).
    Address LocalAddress() const;
    int Threads() const { return static_cast<int>(lanes_.size()); }
    // Whether the kernel puts each relay on its room's thread's socket (else threads hand them over).
    bool SteersByRoom() const { return steered_; }
    // The first thread's socket (the only one with threads = 1).
    int NativeHandle() const { return lanes_.empty() ? -1 : lanes_.front()->fd; }

    // Steps the server on the calling thread: waits up to `timeoutMs` (0: not at all) for datagrams,
    // handles what waits on each socket (at most kMaxBatchesPerPass batches or kMaxPassSeconds),
    // sends what that produced and drops silent sessions once a second. Returns datagrams handled.
    // Not while Run() is running.
    int RunOnce(int timeoutMs);
    // Runs the threads until `stop` is set, keeping house on the calling thread: prints the counters
    // whenever `dumpCounters` is set (and clears it), drops silent sessions once a second.
    void Run(const std::atomic<bool>& stop, std::atomic<bool>* dumpCounters);

    // Core is guarded by the server's lock while Run() is running; read it then only through
    // CountersText().
    Core& GetCore() { return core_; }
    // The counters line of SIGUSR1 and exit.
    std::string CountersText();
    // Every figure of the counters line and the gauges (sessions, rooms, seated players, queue
    // depths), for the admin endpoint's /metrics; any thread while the server is open.
    std::vector<admin::Sample> Metrics();
    // Whether the housekeeping thread came round within the last two seconds (it does every 10 ms
    // while Run() runs); `why` says otherwise. Any thread.
    bool Healthy(std::string& why) const;
    // Datagrams each thread's socket received: the kernel's spread of the clients.
    std::vector<std::uint64_t> ReceivedPerThread() const;
    // Writes one line to standard error with a UTC time stamp (the daemon's log).
    static void LogLine(const std::string& line);

  private:
    struct Lane {
        int fd = -1;
        int wake = -1;  // eventfd: another thread queued something for this one
        ReceiveBatch batch;
        Outbox outbox;
        std::vector<std::int64_t> outboxStamps;
        SendQueue queue;
        FreshnessGate fresh;
        std::atomic<std::uint64_t> received{0};
        // Set while the thread waits in poll(): only then does queueing for it need a wake-up, a
        // system call for the queuing thread and a reschedule for this one.
        std::atomic<bool> asleep{false};
        std::thread thread;
        explicit Lane(const Config& config);
    };
    // Receives one batch on lane `t`, handles it and queues the results. Returns datagrams received.
    int ReceiveAndHandle(int t);
    // Queues the outbox of lane `t` on the lanes its entries belong to; the core lock is held. Returns
    // the lanes (bits) it queued for.
    std::uint32_t Route(int t);
    int SendQueued(int t);
    void Work(int t);
    void Sweep(double now);

    Config config_;
    std::mutex coreMutex_;
    Core core_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::vector<pollfd> pollSockets_;  // every lane's socket, for RunOnce
    std::atomic<bool> stopping_{false};
    std::atomic<bool> running_{false};
    bool steered_ = false;
    std::atomic<std::uint64_t> staleReceived_{0};
    std::atomic<std::uint64_t> shed_{0};  // relays dropped unhandled while a thread was past capacity
    // What closed sockets counted, for the line printed after Close().
    std::uint64_t closedStale_ = 0, closedDropped_ = 0, closedKernelDrops_ = 0;
    double lastSweep_ = 0;
    std::atomic<double> lastHousekeeping_{0};
    std::int64_t maxDelayNs_;
};

}  // namespace dorvek::realtime
