/*
 * Numbers, repeats and acknowledges messages that travel between players through the server. On
 * the way out, SendReliable encodes a message into a pooled object, which sits on readyMessages_
 * while it waits and on sendingMessages_ while it is in flight; Update moves it from the first to
 * the second and repeats it, and ReceivedRelied takes it off. On the way in, ReceivedReliable
 * acknowledges, drops a repeat of the last number and hands the payload to the handler. An
 * object's queued flag must agree with its place on a list, because TakeSlot reuses whatever is
 * not queued.
 */
#include "framework/network/Reliable.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace Dorvek::Network::Internal {

namespace protocol = dorvek::protocol;

Reliable::Reliable(Socket& socket, const Endpoint& serverAddress, ClientInfo& clientInfo,
                   const ReceivedMessageHandler& onReceivedMessage)
    : socket_(socket),
      serverAddress_(serverAddress),
      clientInfo_(clientInfo),
      onReceivedMessage_(onReceivedMessage) {
    // -1 lies outside the ack numbers, so the first message from each seat counts as new whatever
    // number it carries.
    acksCache_.fill(-1);
    // Both queues together never hold more than the pool's objects, so they never grow later.
    readyMessages_.reserve(kPoolSize);
    sendingMessages_.reserve(kPoolSize);
}

std::uint8_t Reliable::AckNumber(int targetIndex) const {
    if (targetIndex < 0 || targetIndex >= protocol::kMaxReliableSenders) return 0;
    return ackNumbers_[static_cast<std::size_t>(targetIndex)];
}

void Reliable::ForgetSender(int sender) {
    if (sender < 0 || sender >= protocol::kMaxReliableSenders) return;
    // Outside a delivery deliveringSender_ is -1 and matches no seat, so the entry becomes -1. If
    // the handler forgets seat 5 while its message 7 is being delivered, the entry stays 7, and a
    // repeat of 7 is acknowledged but not delivered twice.
    acksCache_[static_cast<std::size_t>(sender)] = sender == deliveringSender_ ? deliveringAck_ : -1;
}

void Reliable::ForgetAllSenders() {
    for (int i = 0; i < protocol::kMaxReliableSenders; ++i) ForgetSender(i);
}

bool Reliable::IsSendingTo(std::int8_t targetIndex) const {
    return std::any_of(sendingMessages_.begin(), sendingMessages_.end(),
                       [targetIndex](const ReliableMessage* m) { return m->targetIndex == targetIndex; });
}

int Reliable::Outstanding(std::int8_t targetIndex) const {
    const auto of = [targetIndex](const ReliableMessage* m) { return m->targetIndex == targetIndex; };
    return static_cast<int>(std::count_if(readyMessages_.begin(), readyMessages_.end(), of) +
                            std::count_if(sendingMessages_.begin(), sendingMessages_.end(), of));
}

// The target must have at least one outstanding message, because the second search is dereferenced
// without a check. New messages go to the back of readyMessages_ and erasing keeps the order, so
// the first match is the oldest.
ReliableMessage& Reliable::GiveUpOldest(std::int8_t targetIndex) {
    const auto of = [targetIndex](const ReliableMessage* m) { return m->targetIndex == targetIndex; };
    auto it = std::find_if(readyMessages_.begin(), readyMessages_.end(), of);
    ReliableMessage* oldest = it != readyMessages_.end()
                                  ? *it
                                  : *std::find_if(sendingMessages_.begin(), sendingMessages_.end(), of);
    // The flag keeps a storm from logging a warning per message: it stays set until a send finds
    // the target under its budget.
    if (!overflowing_[static_cast<std::size_t>(targetIndex)]) {
        overflowing_[static_cast<std::size_t>(targetIndex)] = true;
        engine::Log::Warning(std::string(logName) + " Too many messages outstanding for player " +
                             std::to_string(targetIndex) + "; its oldest are given up");
    }
    Unqueue(*oldest);
    return *oldest;
}

ReliableMessage& Reliable::TakeSlot(std::int8_t targetIndex) {
    const int mine = Outstanding(targetIndex);
    // A 65th message to a player with 64 outstanding takes the place of that player's oldest
    // waiting one, so the count stays at 64.
    if (mine >= kPerTargetBudget) return GiveUpOldest(targetIndex);
    overflowing_[static_cast<std::size_t>(targetIndex)] = false;
    for (int i = 0; i < messagePool_.Count(); ++i)
        if (ReliableMessage& m = messagePool_.Peek(); !m.queued) return m;
    // Every object in use within the budgets: the target holding the most makes way.
    std::int8_t most = targetIndex;
    int held = mine;
    // With 30 messages for this target, 50 for player 2 and 48 for player 5, held goes from 30 to
    // 50 and 48 does not beat it, so player 2 gives one up. On a tie the target being sent to pays
    // itself.
    for (int t = 0; t < protocol::kMaxReliableSenders; ++t)
        if (const int n = Outstanding(static_cast<std::int8_t>(t)); n > held) {
            held = n;
            most = static_cast<std::int8_t>(t);
        }
    return GiveUpOldest(most);
}

void Reliable::Transmit(ReliableMessage& message) {
    socket_.Send(serverAddress_, message.buffer.Bytes(), message.buffer.Length());
}

void Reliable::Unqueue(ReliableMessage& message) {
    auto drop = [&message](std::vector<ReliableMessage*>& list) {
        auto it = std::find(list.begin(), list.end(), &message);
        if (it != list.end()) list.erase(it);
    };
    drop(readyMessages_);
    drop(sendingMessages_);
    message.queued = false;
}

void Reliable::SendReliable(std::int8_t targetIndex, const std::uint8_t* data, int dataSize, int retryCount,
                            float retryDelay) {
    // A null pointer is accepted with size 0, which sends an empty message. A rejected call
    // returns before the number is raised, so it leaves no gap in the numbering.
    if (dataSize > protocol::kMaxPayloadSize || dataSize < 0 || (dataSize > 0 && data == nullptr)) {
        engine::Log::Error("[Network] [Reliable] Data length must be lees that 235 byes");
        return;
    }
    if (targetIndex < 0 || targetIndex >= protocol::kMaxReliableSenders) {
        engine::Log::Error(std::string(logName) + " No such player index: " + std::to_string(targetIndex));
        return;
    }
    std::uint8_t& ackNumber = ackNumbers_[static_cast<std::size_t>(targetIndex)];
    // 254 is followed by 255 and 255 by 1, so 0 keeps meaning that nothing was sent yet.
    ackNumber = static_cast<std::uint8_t>(ackNumber == 255 ? 1 : ackNumber + 1);

    // An object given up is taken off its lists first, as if its retries had run out, never
    // overwritten while still listed.
    ReliableMessage& message = TakeSlot(targetIndex);
    message.delayTime = 0.0f;
    message.maxDelayTime = retryDelay;
    message.ack = ackNumber;
    message.retryCount = retryCount;
    message.targetIndex = targetIndex;
    protocol::ReliableRequest request;
    request.header = HeaderOf(clientInfo_);
    request.target = targetIndex;
    request.ack = message.ack;
    request.payload = {data, static_cast<std::size_t>(dataSize)};
    const int length = protocol::Encode(request, sendBytes_);
    // sendBytes_ is overwritten by the next encoding, so the message keeps its own copy, and
    // retransmissions repeat these bytes without encoding again.
    message.buffer.Reset().AppendBytes(sendBytes_, length);
    message.queued = true;

    // A message still waiting for this player (its predecessor was acknowledged during this frame's
    // drain, before promotion) must not be overtaken, so it counts as busy too.
    const bool waiting =
        std::any_of(readyMessages_.begin(), readyMessages_.end(),
                    [targetIndex](const ReliableMessage* m) { return m->targetIndex == targetIndex; });
    if (!waiting && !IsSendingTo(targetIndex)) {
        sendingMessages_.push_back(&message);
        Transmit(message);
    } else {
        readyMessages_.push_back(&message);
    }
}

void Reliable::Update(float elapsedTime) {
    // Promotion: per target, the oldest waiting message moves up once nothing is in flight to it.
    for (std::size_t i = 0; i < readyMessages_.size();) {
        ReliableMessage* message = readyMessages_[i];
        // A promoted message makes IsSendingTo true for its target at once, so of three messages
        // waiting for one player just the first moves up. After an erase the index stays put,
        // because the next message slides into it.
        if (!IsSendingTo(message->targetIndex)) {
            readyMessages_.erase(readyMessages_.begin() + static_cast<std::ptrdiff_t>(i));
            sendingMessages_.push_back(message);
        } else {
            ++i;
        }
    }
    // Timers: a promoted message has its first transmission here, one interval after promotion.
    for (std::size_t i = 0; i < sendingMessages_.size();) {
        ReliableMessage* message = sendingMessages_[i];
        message->delayTime += elapsedTime;
        if (message->delayTime < message->maxDelayTime) {
            ++i;
            continue;
        }
        message->delayTime = 0.0f;
        // A message sent at once with retryCount 2 and retryDelay 0.5 goes out at about 0, 0.5 and
        // 1.0 seconds and is given up at 1.5: the last copy also gets a full interval to be
        // acknowledged.
        if (message->retryCount <= 0) {
            message->queued = false;
            sendingMessages_.erase(sendingMessages_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Transmit(*message);
        --message->retryCount;
        ++i;
    }
}

void Reliable::ReceivedReliable(const protocol::ReliableRelay& message) {
    if (message.sender < 0 || message.sender >= protocol::kMaxReliableSenders) return;
    // Every copy is acknowledged, so a lost acknowledgement is repaired by the next retransmission.
    protocol::ReliedRequest relied;
    relied.header = HeaderOf(clientInfo_);
    relied.sender = message.sender;
    relied.ack = message.ack;
    socket_.Send(serverAddress_, sendBytes_, protocol::Encode(relied, sendBytes_));

    int& last = acksCache_[static_cast<std::size_t>(message.sender)];
    // The sending side keeps one message in flight per player, so comparing with the last number
    // is enough to spot a repeat.
    if (last == message.ack) return;
    // Recorded before the handler runs, so a message whose handler throws is not delivered again
    // when it is repeated.
    last = message.ack;
    if (!onReceivedMessage_) return;
    payload_.Reset(message.payload);
    deliveringSender_ = message.sender;
    deliveringAck_ = message.ack;
    try {
        onReceivedMessage_(Error::NoError, message.sender, payload_,
                           static_cast<std::uint8_t>(message.payload.size()));
    } catch (...) {
        // The pair must be cleared on a throw too, or a later ForgetSender for this seat would put
        // the old number back instead of -1.
        deliveringSender_ = deliveringAck_ = -1;
        throw;
    }
    deliveringSender_ = deliveringAck_ = -1;
}

void Reliable::ReceivedRelied(const protocol::ReliedRelay& message) {
    for (auto it = sendingMessages_.begin(); it != sendingMessages_.end(); ++it) {
        // Numbers run separately per target, so the number alone does not identify a message; the
        // player who acknowledges is the one it was addressed to.
        if ((*it)->ack == message.ack && (*it)->targetIndex == message.sender) {
            (*it)->queued = false;
            // The erase invalidates the iterator, so the loop ends here. The next message waiting
            // for this player moves up in the following Update.
            sendingMessages_.erase(it);
            return;
        }
    }
}

}  // namespace Dorvek::Network::Internal
