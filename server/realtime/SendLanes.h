#pragma once
// Sending across cores: the loop hands its answers and relays to a few sender threads, which send
// them on the server's one socket (UDP sends on one socket run in parallel in the kernel, and on this
// path the kernel's delivery work is most of the cost of a relay). Every datagram of one lane goes
// through one thread in the order it was handed over, and a room's relays always take the same lane,
// so a room's messages keep their order. A lane whose thread falls behind by more than its queue
// holds drops the surplus, counted, instead of queueing seconds of traffic.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "server/realtime/Core.h"

namespace dorvek::realtime {

// Sends datagrams in sendmmsg batches; a datagram the kernel refuses is lost, as UDP allows.
void SendAll(int fd, Outgoing* items, int count);

class SendLanes {
  public:
    static constexpr int kQueueCapacity = 16384;

    SendLanes(int fd, int lanes);
    ~SendLanes();
    SendLanes(const SendLanes&) = delete;
    SendLanes& operator=(const SendLanes&) = delete;

    int Lanes() const { return static_cast<int>(lanes_.size()); }
    // Queues everything in `out` on the lanes its entries name, wakes the threads, clears `out`.
    void Post(Outbox& out);
    std::uint64_t Dropped() const { return dropped_.load(); }

  private:
    struct Lane {
        std::mutex mutex;
        std::condition_variable wake;
        std::vector<Outgoing> waiting;  // filled by the loop
        std::vector<Outgoing> sending;  // owned by the thread while it sends
        bool stop = false;
        std::thread thread;
    };
    void Serve(Lane& lane);

    int fd_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace dorvek::realtime
