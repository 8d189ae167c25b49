#pragma once
// What one server thread sends on its socket: the relays of the rooms it owns and the answers to what
// it received, in the order they were queued. Any thread queues (a batch at a time, under one lock);
// only the owning thread sends. Bounded two ways, so overload shows as counted drops, never as a
// queue of seconds: a full queue refuses more, and a relay that waited longer than the allowed delay
// (counted from when the kernel received the datagram it answers) is dropped instead of sent.
// Storage is made once: queueing copies only the datagram's bytes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "server/realtime/Core.h"

namespace dorvek::realtime {

class SendQueue {
  public:
    static constexpr int kCapacity = 8192;
    static constexpr std::size_t kByteCapacity = std::size_t{512} << 10;

    SendQueue();
    SendQueue(const SendQueue&) = delete;
    SendQueue& operator=(const SendQueue&) = delete;

    // Queues datagrams while it lives (the queue's lock held).
    class Batch {
      public:
        explicit Batch(SendQueue& queue);
        // `receivedNs`: when the datagram this answers arrived (0: unknown, never stale).
        void Add(const Outgoing& o, std::int64_t receivedNs);

      private:
        SendQueue& queue_;
        std::lock_guard<std::mutex> lock_;
    };

    // The owning thread: sends up to `limit` queued datagrams on `fd` in order, dropping relays older
    // than `maxDelayNs` at `nowNs`. Returns how many it took off the queue.
    int Send(int fd, std::int64_t nowNs, std::int64_t maxDelayNs, int limit);
    // Whether nothing waits to be sent (the owning thread, before it sleeps).
    bool Empty();
    // Throws away everything queued (at shutdown), counted as dropped.
    void Discard();

    std::uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }
    std::uint64_t Stale() const { return stale_.load(std::memory_order_relaxed); }
    // Datagrams queued and not yet taken off to send (any thread; a moment's reading).
    std::size_t Depth() const { return depth_.load(std::memory_order_relaxed); }

  private:
    struct Entry {
        Address to;
        std::uint16_t size = 0;
        bool relay = false;
        std::uint32_t offset = 0;
        std::int64_t receivedNs = 0;
    };
    struct Buffer {
        std::vector<Entry> entries;
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t used = 0;
    };

    std::mutex mutex_;
    Buffer waiting_;  // filled by any thread under mutex_
    Buffer sending_;  // the owner's, outside the lock
    std::size_t next_ = 0;
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<std::uint64_t> stale_{0};
    std::atomic<std::size_t> depth_{0};
};

}  // namespace dorvek::realtime
