#pragma once
// Messenger: the client side of the session with the realtime server. Logs in with the device
// identifier (guarded by the shared checksum), lists, joins and leaves rooms, pings for the round
// trip, the server clock and the master flag, logs out, and sends player messages. It builds each
// request body and reads each reply; the Transmitter repeats requests every second until answered.
// Requests made while not started or not logged in are dropped without calling their callbacks.
// The reply callbacks are kept here, one per request type, so a steady ping allocates nothing.
// Main thread only; owned by Radio.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/network/BufferWriter.h"
#include "framework/network/ClientInfo.h"
#include "framework/network/NetworkTypes.h"
#include "framework/network/Socket.h"
#include "framework/network/Transmitter.h"
#include "server/common/PrivateCode.h"

namespace Dorvek::Network::Internal {

class Messenger {
  public:
    static constexpr const char* logName = "[Network] [Messenger]";
    static constexpr float kRequestRetryDelay = 1.0f;
    static constexpr int kReliableRetryCount = 20;
    static constexpr float kReliableRetryDelay = 0.5f;

    using LoginCallback = std::function<void(Error)>;
    using PingCallback = std::function<void(Error, std::int64_t pingTime)>;
    using RoomsCallback =
        std::function<void(Error, std::uint8_t count, const std::vector<std::uint8_t>& rooms)>;
    using JoinCallback = std::function<void(Error, std::int16_t roomId, std::int8_t playerId)>;
    using LeaveCallback = std::function<void(Error)>;
    using ReserveCallback =
        std::function<void(Error, std::int16_t roomId, std::int8_t playerId, const std::string& code)>;
    using PrivateRoomsCallback =
        std::function<void(Error, std::int16_t first, const std::vector<std::uint8_t>& players,
                           const std::vector<std::uint8_t>& bots)>;
    // Milliseconds of the local wall clock (see LocalClientTime); replaceable for tests.
    using ClientClock = std::int64_t (*)();

    // Takes the socket for the transport (nullptr: a real UDP socket).
    explicit Messenger(std::unique_ptr<Socket> socket = nullptr);

    void Start(std::span<const std::uint8_t> devicebytes, const Endpoint& serverAddress,
               ReceivedMessageHandler onReceivedMessage);
    // Logs out when logged in, stops the transport and forgets the session.
    void Stop();
    void Update(float elapsedTime) { transmitter_.Update(elapsedTime); }

    void Login(LoginCallback callback);
    void Logout();
    void SendPing(PingCallback callback);
    void GetRooms(std::int16_t startRoomIndex, std::uint8_t count, bool excludeFullRooms,
                  RoomsCallback callback);
    void JoinRoom(std::int16_t roomIndex, JoinCallback callback);
    void LeaveRoom(LeaveCallback callback);
    // Private rooms: make one for `bots` bots and sit in it (its code in the answer); sit in the one
    // `code` names; list every private room's players and bot wish (the bot host's reading).
    void ReservePrivateRoom(std::uint8_t bots, ReserveCallback callback);
    void JoinPrivateRoom(const dorvek::protocol::PrivateCode& code, JoinCallback callback);
    void GetPrivateRooms(PrivateRoomsCallback callback);
    // The first Length() bytes of `data`; more than 235 are refused with the layer's error.
    void SendUnreliable(Target target, const BufferWriter& data, std::int8_t targetId);
    void SendReliable(std::int8_t targetId, const BufferWriter& data);

    // Seat `index` changed hands (or every seat did): see Reliable::ForgetSender.
    void ForgetSender(int index);
    void ForgetAllSenders();

    bool Started() const { return clientInfo_.device.has_value(); }
    bool Loggedin() const { return clientInfo_.token != 0; }
    std::uint32_t Token() const { return clientInfo_.token; }
    std::int16_t Id() const { return clientInfo_.id; }
    std::int16_t Room() const { return clientInfo_.room; }
    std::int8_t Index() const { return clientInfo_.index; }
    Flag GetFlag() const { return flag_; }
    std::uint8_t FlagBits() const { return static_cast<std::uint8_t>(flag_); }
    std::int64_t ServerTime() const { return serverTime_; }

    // The checksum constants shared with the server (development values until set).
    void SetChecksumKey(dorvek::protocol::ChecksumKey key) { checksumKey_ = key; }
    dorvek::protocol::ChecksumKey ChecksumKey() const { return checksumKey_; }
    std::uint32_t ComputeChecksum(const std::uint8_t* buffer, int length) const;

    void SetClientClock(ClientClock clock) { clientClock_ = clock ? clock : &LocalClientTime; }
    // Local date and time in milliseconds since 1 January of year 1.
    static std::int64_t LocalClientTime();

    Transmitter& GetTransmitter() { return transmitter_; }
    const ClientInfo& GetClientInfo() const { return clientInfo_; }

  private:
    bool Ready() const { return Started() && Loggedin(); }
    // Encodes the request and hands it to the transport, which repeats it until answered.
    template <typename Request>
    void SendRequest(const Request& request, RequestMessage::Callback callback);
    std::string SessionText() const;

    ClientInfo clientInfo_;
    Transmitter transmitter_;
    std::array<std::uint8_t, dorvek::protocol::kMaxDatagramSize> requestBytes_{};
    Flag flag_ = Flag::Nothing;
    std::int64_t serverTime_ = 0;
    dorvek::protocol::ChecksumKey checksumKey_ = dorvek::protocol::kDevelopmentChecksumKey;
    ClientClock clientClock_ = &LocalClientTime;

    LoginCallback loginCallback_;
    PingCallback pingCallback_;
    RoomsCallback roomsCallback_;
    JoinCallback joinCallback_;
    LeaveCallback leaveCallback_;
    ReserveCallback reserveCallback_;
    JoinCallback joinCodeCallback_;
    PrivateRoomsCallback privateRoomsCallback_;
    std::vector<std::uint8_t> privatePlayers_, privateBots_;
    std::int16_t joinWanted_ = -1;
    std::vector<std::uint8_t> rooms_;
};

}  // namespace Dorvek::Network::Internal
