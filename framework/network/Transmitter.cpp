/*
 * Runs the client's side of the traffic with the server over one polled UDP socket. Start sets up
 * the shared state and must come before sending; Update then drives everything, first draining the
 * socket through Dispatch, then repeating unanswered requests, then running the reliable layer.
 * Dispatch checks a datagram and either matches it by type to a request slot, whose callback it
 * calls, or passes it to DispatchRelay, which feeds the message handler or the Reliable object.
 * Handlers and callbacks run inside Update and may send or stop, so state is settled before they
 * are called.
 */
#include "framework/network/Transmitter.h"

#include <cstring>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace Dorvek::Network::Internal {

namespace protocol = dorvek::protocol;

namespace {

// A code without a name of its own is logged as its number, so that different unnamed codes can
// still be told apart.
std::string ErrorText(Error error) {
    const char* name = protocol::ErrorName(error);
    if (std::strcmp(name, "Unknown") == 0) return std::to_string(static_cast<int>(error));
    return name;
}

std::string TypeText(MessageType type) {
    if (!protocol::IsKnownMessageType(static_cast<std::uint8_t>(type)))
        return std::to_string(static_cast<int>(type));
    return protocol::MessageTypeName(type);
}

}  // namespace

// socket_ is never null after this, so the other methods use it without a check. It is not opened
// until Start.
Transmitter::Transmitter(std::unique_ptr<Socket> socket)
    : socket_(socket ? std::move(socket) : std::make_unique<Socket>()) {}

Transmitter& Transmitter::Start(ClientInfo& clientInfo, const Endpoint& serverAddress,
                                ReceivedMessageHandler onReceivedMessage) {
    // Reliable keeps references to the socket, serverAddress_, the ClientInfo and
    // onReceivedMessage_, so these are assigned before it is made. As it refers to the members
    // themselves, it also sees the handler that Stop clears.
    clientInfo_ = &clientInfo;
    serverAddress_ = serverAddress;
    // The handler's presence is what marks the transport as started, so a caller that wants no
    // relayed messages still gets a running transport.
    onReceivedMessage_ = onReceivedMessage
                             ? std::move(onReceivedMessage)
                             : ReceivedMessageHandler([](Error, std::int8_t, BufferReader&, std::uint8_t) {});
    requestsPool_ = std::make_unique<Pool<RequestMessage>>(kRequestSlots);
    // A new object starts with empty queues and fresh numbering, so nothing queued in an earlier
    // session is sent in this one.
    reliable_ = std::make_unique<Reliable>(*socket_, serverAddress_, *clientInfo_, onReceivedMessage_);
    socket_->Open(protocol::kClientMinPort, protocol::kClientMaxPort);
    return *this;
}

void Transmitter::Stop() {
    // An empty handler makes Started() false, which turns Update and both player message methods
    // into no-ops. The reliable layer itself stays allocated until the next Start replaces it.
    onReceivedMessage_ = nullptr;
    if (requestsPool_) requestsPool_->Clear();
    socket_->Close();
}

int Transmitter::PendingRequests() const {
    if (!requestsPool_) return 0;
    int pending = 0;
    for (int i = 0; i < requestsPool_->Count(); ++i)
        if ((*requestsPool_)[i].type != MessageType::None) ++pending;
    return pending;
}

void Transmitter::SendRequestToServer(MessageType messageType, const std::uint8_t* data, int dataSize,
                                      float retryDelay, RequestMessage::Callback callback) {
    if (!requestsPool_ || requestsPool_->Count() == 0) return;
    // A negative size would become a huge count in the memcpy below, so it is refused along with
    // sizes above one datagram. Null data is accepted when the size is 0.
    if (dataSize < 0 || dataSize > protocol::kMaxDatagramSize || (dataSize > 0 && data == nullptr)) {
        engine::Log::Error(std::string(logName) + " Request too large: " + std::to_string(dataSize));
        return;
    }
    RequestMessage* slot = nullptr;
    // The whole pool is searched for the same type before a free slot is considered. Replies are
    // matched by type alone, so two slots of one type could not be told apart.
    for (int i = 0; i < requestsPool_->Count(); ++i) {
        if ((*requestsPool_)[i].type == messageType) {
            slot = &(*requestsPool_)[i];
            break;
        }
    }
    // Otherwise the next free slot in turn: a slot still waiting for its reply keeps its request.
    for (int tries = 0; slot == nullptr && tries < requestsPool_->Count(); ++tries) {
        RequestMessage& candidate = requestsPool_->Peek();
        if (candidate.type == MessageType::None) slot = &candidate;
    }
    if (slot == nullptr) {
        engine::Log::Error(std::string(logName) +
                           " Every request slot waits for a reply; dropped Type:" + TypeText(messageType));
        return;
    }

    slot->callback = std::move(callback);
    slot->type = messageType;
    slot->maxDelayTime = retryDelay;
    // A replaced request starts a full interval again, counted from the send below.
    slot->delayTime = 0.0f;
    slot->dataSize = dataSize;
    // The slot keeps its own copy because Update sends it again long after the caller's buffer may
    // be gone.
    if (dataSize > 0) std::memcpy(slot->data.data(), data, static_cast<std::size_t>(dataSize));

    socket_->Send(serverAddress_, slot->data, slot->dataSize);
    if (messageType == MessageType::Rooms || messageType == MessageType::PrivateRooms)
        engine::Log::Debug(std::string(logName) + " Send request to server Type:" + TypeText(messageType) +
                           " Size:" + std::to_string(dataSize));
    else if (messageType != MessageType::Ping)
        engine::Log::Info(std::string(logName) + " Send request to server Type:" + TypeText(messageType) +
                          " Size:" + std::to_string(dataSize));
}

void Transmitter::SendMessageUnreliable(Target targetType, const std::uint8_t* data, int dataSize,
                                        std::int8_t otherIndex) {
    if (!Started()) return;
    if (dataSize > protocol::kMaxPayloadSize || dataSize < 0 || (dataSize > 0 && data == nullptr)) {
        engine::Log::Error(std::string(logName) + " Data length must be less than 235 bytes");
        return;
    }
    std::uint8_t target = 0;
    switch (targetType) {
        case Target::All:
            target = protocol::kTargetAllByte;
            break;
        case Target::Other:
            target = protocol::kTargetOtherByte;
            break;
        // otherIndex matters for this case alone; the other two targets ignore it.
        case Target::Player:
            target = static_cast<std::uint8_t>(otherIndex);
            break;
    }
    protocol::UnreliableRequest request;
    request.header = HeaderOf(*clientInfo_);
    request.target = target;
    request.payload = {data, static_cast<std::size_t>(dataSize)};
    // sendBytes_ is passed as a view, so Encode may fill it while the arguments are being
    // evaluated, in whichever order that happens; Send reads it afterwards.
    socket_->Send(serverAddress_, sendBytes_, protocol::Encode(request, sendBytes_));
}

void Transmitter::SendMessageReliable(std::int8_t targetIndex, const std::uint8_t* data, int dataSize,
                                      int retryCount, float retryDelay) {
    if (!Started() || !reliable_) return;
    reliable_->SendReliable(targetIndex, data, dataSize, retryCount, retryDelay);
}

// Draining comes first so that replies which have already arrived free their slots before the
// timers can repeat those requests. In the same way, an acknowledgement read here lets the
// reliable layer promote the next message in the same frame.
void Transmitter::Update(float elapsedTime) {
    if (!Started()) return;

    Endpoint from;
    for (;;) {
        const int length = socket_->Receive(receivedBuffer_.OwnBytes(), &from);
        if (length <= 0) break;
        // Datagrams from another address are skipped and the drain goes on with the next one.
        if (from != serverAddress_) continue;
        // A std::exception from decoding or from a handler costs just its own datagram: it is
        // logged and the loop continues. Other exception types pass through to the caller.
        try {
            Dispatch(length);
        } catch (const std::exception& e) {
            engine::Log::Exception(std::string(logName) + " Received datagram failed", e);
        }
        // A handler may have stopped the session.
        if (!Started()) return;
    }

    for (int i = 0; i < requestsPool_->Count(); ++i) {
        RequestMessage& slot = (*requestsPool_)[i];
        if (slot.type == MessageType::None) continue;
        slot.delayTime += elapsedTime;
        // With a delay of 1.0 and frames of 0.4 seconds the timer reads 0.4, 0.8 and 1.2, so the
        // third frame sends and the extra 0.2 is dropped. There is no retry limit: a request
        // repeats until it is answered, replaced or cleared by Stop.
        if (slot.delayTime < slot.maxDelayTime) continue;
        slot.delayTime = 0.0f;
        socket_->Send(serverAddress_, slot.data, slot.dataSize);
    }

    reliable_->Update(elapsedTime);
}

void Transmitter::Dispatch(int length) {
    // Everything below reads this datagram's own bytes and no further: the receive array still holds
    // earlier, longer datagrams past `length`.
    const protocol::Datagram datagram(receivedBuffer_.OwnBytes().data(), static_cast<std::size_t>(length));
    protocol::ServerHeader header;
    if (!protocol::IsWellFormedServerDatagram(datagram) || !protocol::Decode(datagram, header)) {
        // A reply cut short is no reply: the request it would answer stays pending and is repeated.
        engine::Log::Debug(std::string(logName) + " Dropped a malformed datagram of " +
                           std::to_string(length) + " bytes");
        return;
    }
    const MessageType type = header.type;
    if (type == MessageType::None) return;
    const Error error = header.GetError();
    // The session must log in again; the facade notices the missing token.
    if (error == Error::Expired) clientInfo_->token = 0;
    BufferReader& reader = datagram_.Reset(datagram);

    switch (type) {
        // Relay types are routed before the slot search because they answer no request.
        case MessageType::Unreliable:
        case MessageType::Reliable:
        case MessageType::Relied:
            DispatchRelay(type, header, datagram);
            return;
        default:
            break;
    }

    RequestMessage* slot = nullptr;
    for (int i = 0; i < requestsPool_->Count(); ++i) {
        if ((*requestsPool_)[i].type == type) {
            slot = &(*requestsPool_)[i];
            break;
        }
    }
    if (slot == nullptr) return;  // a late or duplicate reply
    // An error reply ends the request as well: repeating stops and the callback receives the
    // error.
    slot->type = MessageType::None;
    // Moved out first: the callback may send a new request that reuses this very slot.
    RequestMessage::Callback callback = std::move(slot->callback);
    slot->callback = nullptr;
    // The callback reads from the first byte of the datagram, header included, unlike relayed
    // messages, which are handed up as payload alone. It may call Start, which replaces the pool,
    // so the slot must not be touched after this; the logging below uses local values.
    if (callback) callback(error, reader.Reset(datagram));
    // Room lists are polled twice a second by every scout and often by the game: at the info level
    // they would bury the session's real events.
    if (type == MessageType::Rooms || type == MessageType::PrivateRooms)
        engine::Log::Debug(std::string(logName) + " Received request from server Type:" + TypeText(type) +
                           " Error:" + ErrorText(error));
    else if (type != MessageType::Ping)
        engine::Log::Info(std::string(logName) + " Received request from server Type:" + TypeText(type) +
                          " Error:" + ErrorText(error));
}

void Transmitter::DispatchRelay(MessageType type, const protocol::ServerHeader& header,
                                protocol::Datagram datagram) {
    if (header.IsError()) {
        // An error carries no body; the facade acts on the code alone.
        const std::int8_t sender = type == MessageType::Unreliable ? header.senderOrError : 0;
        // The reader is attached behind the header and the length is given as 0. Taking that
        // subspan needs a datagram at least as long as the header, which is why Dispatch decodes
        // the header first.
        if (onReceivedMessage_)
            onReceivedMessage_(header.GetError(), sender,
                               datagram_.Reset(datagram.subspan(protocol::kServerHeaderSize)), 0);
        return;
    }
    switch (type) {
        case MessageType::Unreliable: {
            protocol::UnreliableRelay relay;
            // The payload is read in place from the receive array, which the next datagram
            // overwrites, so a handler must copy whatever it wants to keep. A relay that does not
            // decode is dropped.
            if (protocol::Decode(datagram, relay) && onReceivedMessage_)
                onReceivedMessage_(Error::NoError, relay.sender, datagram_.Reset(relay.payload),
                                   static_cast<std::uint8_t>(relay.payload.size()));
            return;
        }
        case MessageType::Reliable: {
            protocol::ReliableRelay relay;
            // A relay that does not decode is not acknowledged either, so its sender still sees it
            // as unanswered and can repeat it. Duplicates and delivery are handled inside
            // ReceivedReliable.
            if (protocol::Decode(datagram, relay)) reliable_->ReceivedReliable(relay);
            return;
        }
        case MessageType::Relied: {
            protocol::ReliedRelay relay;
            if (protocol::Decode(datagram, relay)) reliable_->ReceivedRelied(relay);
            return;
        }
        default:
            return;
    }
}

}  // namespace Dorvek::Network::Internal
