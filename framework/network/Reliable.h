#pragma once
// Reliable: player-to-player delivery with acknowledgement and retransmission through the server.
// Stop-and-wait per addressed player: one message in flight per target, the next only after the
// previous was acknowledged or given up, so a player gets our messages in the order we sent them.
// Every copy received is acknowledged; each message is delivered once. Ack numbers run 1..255 per
// addressed player, so two consecutive messages to one player never carry the same number however
// many went to others in between. The receiver's per-seat duplicate cache is forgotten whenever the
// seat changes hands (ForgetSender), so a newcomer's first message is never taken for a copy of the
// previous occupant's last one. Made by the transport at each start and driven by its per-frame
// update; shares its socket, endpoint and ClientInfo.
// No allocation per message: 128 message objects with their buffers are made at construction.
// Each target has a budget of them (kPerTargetBudget): a target past it gives up its own oldest
// waiting message, so a peer that makes us answer it in a storm (Welcome after Welcome) never pushes
// the messages for everyone else out of the shared pool. Only when the pool is full within the
// budgets does the target holding the most make way.

#include <array>
#include <cstdint>
#include <vector>

#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "framework/network/ClientInfo.h"
#include "framework/network/Message.h"
#include "framework/network/NetworkTypes.h"
#include "framework/network/Pool.h"
#include "framework/network/Socket.h"
#include "server/common/Messages.h"

namespace Dorvek::Network::Internal {

class Reliable {
  public:
    static constexpr const char* logName = "[Network] [Reliable]";
    static constexpr int kPoolSize = 128;
    // Half the pool: one player's burst may be long, and a storm still leaves the other half.
    static constexpr int kPerTargetBudget = kPoolSize / 2;

    // All four must outlive this object (the transport owns them).
    Reliable(Socket& socket, const Endpoint& serverAddress, ClientInfo& clientInfo,
             const ReceivedMessageHandler& onReceivedMessage);

    // Queues `dataSize` bytes of `data` (copied at once) for player `targetIndex` and sends at once
    // when nothing is in flight to that player. Payloads above 235 bytes and targets outside 0..63
    // are logged and dropped.
    void SendReliable(std::int8_t targetIndex, const std::uint8_t* data, int dataSize, int retryCount,
                      float retryDelay);
    // Per-frame work: promotion of waiting messages, then retransmission timers.
    void Update(float elapsedTime);
    // Handlers for the decoded server datagrams of type 41 and 42 (the transport handles their errors).
    void ReceivedReliable(const dorvek::protocol::ReliableRelay& message);
    void ReceivedRelied(const dorvek::protocol::ReliedRelay& message);

    // The number given to the last message sent to `targetIndex` (0 before the first).
    std::uint8_t AckNumber(int targetIndex) const;
    // The seat `sender` changed hands (a new player took it, or its player reconnected): its next
    // message is new whatever its number. Called while that sender's message is being delivered, the
    // number being delivered stays remembered so its retransmissions are still recognised.
    void ForgetSender(int sender);
    void ForgetAllSenders();
    const std::vector<ReliableMessage*>& ReadyMessages() const { return readyMessages_; }
    const std::vector<ReliableMessage*>& SendingMessages() const { return sendingMessages_; }
    int AcksCache(int sender) const { return acksCache_[static_cast<std::size_t>(sender)]; }

  private:
    bool IsSendingTo(std::int8_t targetIndex) const;
    int Outstanding(std::int8_t targetIndex) const;
    // A message object for a new message to `targetIndex`, giving up an old message if it must.
    ReliableMessage& TakeSlot(std::int8_t targetIndex);
    // Gives up the oldest waiting message of `targetIndex` (its one in flight if none waits).
    ReliableMessage& GiveUpOldest(std::int8_t targetIndex);
    void Transmit(ReliableMessage& message);
    void Unqueue(ReliableMessage& message);

    Socket& socket_;
    const Endpoint& serverAddress_;
    ClientInfo& clientInfo_;
    const ReceivedMessageHandler& onReceivedMessage_;
    std::array<std::uint8_t, dorvek::protocol::kMaxDatagramSize> sendBytes_{};
    // Attached to each delivered payload in place.
    BufferReader payload_;
    std::array<std::uint8_t, dorvek::protocol::kMaxReliableSenders> ackNumbers_{};
    std::array<int, dorvek::protocol::kMaxReliableSenders> acksCache_;
    // Targets whose budget overflowed since they last were under it (logged once each time).
    std::array<bool, dorvek::protocol::kMaxReliableSenders> overflowing_{};
    // The sender and number of the message being handed up, -1 outside a delivery.
    int deliveringSender_ = -1;
    int deliveringAck_ = -1;
    std::vector<ReliableMessage*> readyMessages_;
    std::vector<ReliableMessage*> sendingMessages_;
    Pool<ReliableMessage> messagePool_{kPoolSize};
};

}  // namespace Dorvek::Network::Internal
