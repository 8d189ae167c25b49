#pragma once
// The realtime daemon's network loop: one non-blocking UDP socket, datagrams taken in batches with
// recvmmsg and answers sent in batches with sendmmsg, all checking and relaying done by Core. One
// thread runs the loop; with send_threads above 1 the sending is spread over SendLanes (a room's
// relays in order). The buffers are made at Open() and reused, so the loop allocates nothing per
// datagram. Tests run it in-process on 127.0.0.1 with port 0 and step it with RunOnce().

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/realtime/Config.h"
#include "server/realtime/Core.h"

struct mmsghdr;
struct iovec;
struct sockaddr_in;

namespace dorvek::realtime {

class SendLanes;

class Server {
  public:
    static constexpr int kBatch = 64;
    // A pass of RunOnce handles at most this many batches, or stops after this long.
    static constexpr int kMaxBatchesPerPass = 64;
    static constexpr double kMaxPassSeconds = 0.02;

    explicit Server(const Config& config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the listen address; false with the reason when it cannot.
    bool Open(std::string& error);
    void Close();
    // The bound address (the actual port when the config asked for port 0).
    Address LocalAddress() const;

    // Waits up to `timeoutMs` (0: not at all) for datagrams, then handles the datagrams waiting, at most
    // kMaxBatchesPerPass batches or kMaxPassSeconds, sends what they produced and drops silent
    // sessions once a second. Returns datagrams handled.
    int RunOnce(int timeoutMs);
    // Loops until `stop` is set; prints the counters whenever `dumpCounters` is set (and clears it).
    void Run(const std::atomic<bool>& stop, std::atomic<bool>* dumpCounters);

    Core& GetCore() { return core_; }
    // The counters line of SIGUSR1 and exit.
    std::string CountersText() const;
    int NativeHandle() const { return fd_; }
    // Writes one line to standard error with a UTC time stamp (the daemon's log).
    static void LogLine(const std::string& line);

  private:
    void Flush();

    Config config_;
    Core core_;
    Outbox outbox_;
    int fd_ = -1;
    double lastSweep_ = 0;
    std::vector<std::uint8_t> receiveBuffers_;
    std::unique_ptr<mmsghdr[]> receiveHeaders_;
    std::unique_ptr<iovec[]> receiveVectors_;
    std::unique_ptr<sockaddr_in[]> receiveAddresses_;
    std::unique_ptr<SendLanes> lanes_;
    std::uint64_t laneDrops_ = 0;
};

}  // namespace dorvek::realtime
