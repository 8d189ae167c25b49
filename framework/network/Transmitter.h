#pragma once
// Transmitter: owns the client's UDP socket and everything that crosses it. Frames datagrams, sends
// requests to the realtime server and repeats them until answered (one outstanding request per
// type), sends unreliable player messages, drains the socket once per frame and routes each datagram:
// replies to the waiting request, relayed messages up, reliable traffic to the Reliable layer.
// No allocation per datagram: the send and receive arrays, the 32 request slots and the reliable
// layer's pools are made at Start() and reused. Main thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "framework/network/ClientInfo.h"
#include "framework/network/Message.h"
#include "framework/network/NetworkTypes.h"
#include "framework/network/Pool.h"
#include "framework/network/Reliable.h"
#include "framework/network/Socket.h"
#include "server/common/Messages.h"

namespace Dorvek::Network::Internal {

class Transmitter {
  public:
    static constexpr const char* logName = "[Network] [Transmitter]";
    static constexpr int kRequestSlots = 32;

    // Takes the socket to use (nullptr: a real UDP socket).
    explicit Transmitter(std::unique_ptr<Socket> socket = nullptr);

    // Opens the socket on the first free port of 31001..34999 and makes fresh request and reliable
    // state. `clientInfo` must outlive the transmitter's use (the Messenger owns it).
    Transmitter& Start(ClientInfo& clientInfo, const Endpoint& serverAddress,
                       ReceivedMessageHandler onReceivedMessage);
    // Forgets pending requests without calling their callbacks and closes the socket.
    void Stop();
    bool Started() const { return static_cast<bool>(onReceivedMessage_); }

    // Sends `dataSize` bytes of `data` (a whole datagram) now and every `retryDelay` seconds until a
    // reply of the same type arrives. A pending request of that type is replaced; its callback is
    // then never called. Otherwise the next free slot carries it; requests of other types that still
    // wait are never displaced (with all slots waiting the request is logged and dropped).
    void SendRequestToServer(MessageType messageType, const std::uint8_t* data, int dataSize,
                             float retryDelay, RequestMessage::Callback callback);
    // One Unreliable datagram, sent once at once.
    void SendMessageUnreliable(Target targetType, const std::uint8_t* data, int dataSize,
                               std::int8_t otherIndex);
    void SendMessageReliable(std::int8_t targetIndex, const std::uint8_t* data, int dataSize, int retryCount,
                             float retryDelay);
    // Per frame, with the frame's unscaled seconds: drain and dispatch, resend due requests, then the
    // reliable layer's timers.
    void Update(float elapsedTime);

    Reliable* GetReliable() { return reliable_.get(); }
    // Number of request slots waiting for a reply (for tests and diagnostics).
    int PendingRequests() const;

  private:
    void Dispatch(int length);
    void DispatchRelay(MessageType type, const dorvek::protocol::ServerHeader& header,
                       dorvek::protocol::Datagram datagram);

    std::unique_ptr<Socket> socket_;
    ClientInfo* clientInfo_ = nullptr;
    Endpoint serverAddress_;
    std::unique_ptr<Pool<RequestMessage>> requestsPool_;
    std::array<std::uint8_t, dorvek::protocol::kMaxDatagramSize> sendBytes_{};
    BufferReader receivedBuffer_{dorvek::protocol::kMaxDatagramSize};
    // Attached to the received datagram, or to a relayed payload, in place: reads stop at its end.
    BufferReader datagram_;
    std::unique_ptr<Reliable> reliable_;
    ReceivedMessageHandler onReceivedMessage_;
};

}  // namespace Dorvek::Network::Internal
