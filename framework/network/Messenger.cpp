#include "framework/network/Messenger.h"

#include <chrono>
#include <ctime>
#include <utility>

#include "engine/core/Log.h"
#include "framework/network/BufferReader.h"

namespace Dorvek::Network::Internal {

namespace protocol = dorvek::protocol;

namespace {

// Milliseconds from 1 January of year 1 to the Unix epoch.
constexpr std::int64_t kEpochOffsetMs = 62135596800000LL;

std::string DeviceText(const ClientInfo& info) {
    if (!info.device) return {};
    std::string text;
    for (std::uint8_t b : *info.device) {
        if (b >= 0x20 && b < 0x7F) {
            text += static_cast<char>(b);
        } else {
            static const char* hex = "0123456789ABCDEF";
            text += "\\x";
            text += hex[b >> 4];
            text += hex[b & 15];
        }
    }
    return text;
}

}  // namespace

Messenger::Messenger(std::unique_ptr<Socket> socket) : transmitter_(std::move(socket)) {
    rooms_.reserve(256);
}

std::int64_t Messenger::LocalClientTime() {
    using namespace std::chrono;
    const std::int64_t unixMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // The zone offset is looked up once a minute: localtime_r may read the zone files.
    static std::int64_t offsetMs = 0;
    static std::int64_t checkedAtMs = -1;
    if (checkedAtMs < 0 || unixMs - checkedAtMs > 60000 || unixMs < checkedAtMs) {
        std::time_t now = static_cast<std::time_t>(unixMs / 1000);
        std::tm local{};
        if (::localtime_r(&now, &local) != nullptr)
            offsetMs = static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
        checkedAtMs = unixMs;
    }
    return unixMs + offsetMs + kEpochOffsetMs;
}

std::uint32_t Messenger::ComputeChecksum(const std::uint8_t* buffer, int length) const {
    return protocol::ComputeChecksum(buffer, static_cast<std::size_t>(length > 0 ? length : 0), checksumKey_);
}

std::string Messenger::SessionText() const {
    return "Token:" + std::to_string(clientInfo_.token) + " Id:" + std::to_string(clientInfo_.id) +
           " Room:" + std::to_string(clientInfo_.room) + " Index:" + std::to_string(clientInfo_.index);
}

void Messenger::AppendClientHeader(MessageType type) {
    sendBuffer_.Reset()
        .AppendByte(static_cast<std::uint8_t>(type))
        .AppendUint(clientInfo_.token)
        .AppendShort(clientInfo_.id)
        .AppendShort(clientInfo_.room)
        .AppendSbyte(clientInfo_.index);
}

void Messenger::Start(std::span<const std::uint8_t> devicebytes, const Endpoint& serverAddress,
                      ReceivedMessageHandler onReceivedMessage) {
    if (Started()) {
        engine::Log::Warning("[Network] Already started!");
        return;
    }
    if (devicebytes.size() != static_cast<std::size_t>(protocol::kDeviceIdSize)) {
        engine::Log::Error("[Network] Start: Device id must be 32 bytes");
        return;
    }
    clientInfo_.device.emplace();
    std::copy(devicebytes.begin(), devicebytes.end(), clientInfo_.device->begin());
    transmitter_.Start(clientInfo_, serverAddress, std::move(onReceivedMessage));
}

void Messenger::Stop() {
    if (!Started()) return;
    Logout();
    transmitter_.Stop();
    clientInfo_ = ClientInfo{};
}

void Messenger::Login(LoginCallback callback) {
    if (!Started()) return;
    if (Loggedin()) {
        if (callback) callback(Error::NoError);
        return;
    }
    sendBuffer_.Reset()
        .AppendByte(static_cast<std::uint8_t>(MessageType::Login))
        .AppendBytes(*clientInfo_.device, protocol::kDeviceIdSize);
    sendBuffer_.AppendUint(ComputeChecksum(sendBuffer_.Bytes().data(), sendBuffer_.Length()));
    engine::Log::Info(std::string(logName) + " Login " + DeviceText(clientInfo_));
    loginCallback_ = std::move(callback);
    transmitter_.SendRequestToServer(
        MessageType::Login, sendBuffer_.Bytes().data(), sendBuffer_.Length(), kRequestRetryDelay,
        [this](Error error, BufferReader& reply) {
            LoginCallback cb = std::move(loginCallback_);
            loginCallback_ = nullptr;
            Error result = error;
            if (error == Error::NoError) {
                const std::uint32_t token = reply.ReadUint();
                const std::int16_t id = reply.ReadShort();
                const std::int16_t room = reply.ReadShort();
                const std::int8_t index = reply.ReadSbyte();
                const std::uint32_t checksum = reply.ReadUint();
                if (checksum == ComputeChecksum(reply.Bytes().data(), protocol::kLoginReplyChecksummed)) {
                    clientInfo_.token = token;
                    clientInfo_.id = id;
                    clientInfo_.room = room;
                    clientInfo_.index = index;
                } else {
                    result = Error::Invalid;
                }
            }
            if (cb) cb(result);
            engine::Log::Info(std::string(logName) + " Login response " + SessionText());
        });
}

void Messenger::Logout() {
    if (!Ready()) return;
    AppendClientHeader(MessageType::Logout);
    sendBuffer_.AppendUint(ComputeChecksum(sendBuffer_.Bytes().data(), sendBuffer_.Length()));
    transmitter_.SendRequestToServer(MessageType::Logout, sendBuffer_.Bytes().data(), sendBuffer_.Length(),
                                     kRequestRetryDelay, nullptr);
}

void Messenger::SendPing(PingCallback callback) {
    if (!Ready()) return;
    AppendClientHeader(MessageType::Ping);
    sendBuffer_.AppendLong(clientClock_());
    pingCallback_ = std::move(callback);
    transmitter_.SendRequestToServer(
        MessageType::Ping, sendBuffer_.Bytes().data(), sendBuffer_.Length(), kRequestRetryDelay,
        [this](Error error, BufferReader& reply) {
            PingCallback cb = std::move(pingCallback_);
            pingCallback_ = nullptr;
            std::int64_t pingTime = 0;
            // An error reply carries no body: what the array holds there is left
            // from earlier datagrams and must not become the server clock.
            if (error == Error::NoError) {
                const std::int64_t echoed = reply.ReadLong();
                serverTime_ = reply.ReadLong();
                flag_ = static_cast<Flag>(reply.ReadByte());
                // A hostile echo must not overflow the difference; it wraps instead.
                pingTime = static_cast<std::int64_t>(static_cast<std::uint64_t>(clientClock_()) -
                                                     static_cast<std::uint64_t>(echoed));
            }
            if (cb) cb(error, pingTime);
        });
}

void Messenger::GetRooms(std::int16_t startRoomIndex, std::uint8_t count, bool excludeFullRooms,
                         RoomsCallback callback) {
    if (!Ready()) return;
    sendBuffer_.Reset()
        .AppendByte(static_cast<std::uint8_t>(MessageType::Rooms))
        .AppendUint(clientInfo_.token)
        .AppendShort(clientInfo_.id)
        .AppendByte(excludeFullRooms ? 1 : 0)
        .AppendShort(startRoomIndex)
        .AppendByte(count);
    roomsCallback_ = std::move(callback);
    transmitter_.SendRequestToServer(MessageType::Rooms, sendBuffer_.Bytes().data(), sendBuffer_.Length(),
                                     kRequestRetryDelay, [this](Error error, BufferReader& reply) {
                                         RoomsCallback cb = std::move(roomsCallback_);
                                         roomsCallback_ = nullptr;
                                         rooms_.clear();
                                         std::uint8_t n = 0;
                                         if (error == Error::NoError) {
                                             n = reply.ReadByte();
                                             rooms_.resize(n);
                                             reply.ReadBytes(rooms_, n);
                                         }
                                         if (cb) cb(error, n, rooms_);
                                     });
}

void Messenger::JoinRoom(std::int16_t roomIndex, JoinCallback callback) {
    if (!Ready()) return;
    engine::Log::Info(std::string(logName) + " Join to " + std::to_string(roomIndex) + " " + SessionText());
    sendBuffer_.Reset()
        .AppendByte(static_cast<std::uint8_t>(MessageType::Join))
        .AppendUint(clientInfo_.token)
        .AppendShort(clientInfo_.id)
        .AppendShort(roomIndex);
    joinCallback_ = std::move(callback);
    joinWanted_ = roomIndex;
    transmitter_.SendRequestToServer(MessageType::Join, sendBuffer_.Bytes().data(), sendBuffer_.Length(),
                                     kRequestRetryDelay, [this](Error error, BufferReader& reply) {
                                         JoinCallback cb = std::move(joinCallback_);
                                         joinCallback_ = nullptr;
                                         std::int16_t room = -1;
                                         std::int8_t index = -1;
                                         if (error == Error::NoError) {
                                             room = reply.ReadShort();
                                             index = reply.ReadSbyte();
                                             clientInfo_.room = room;
                                             clientInfo_.index = index;
                                             flag_ = static_cast<Flag>(reply.ReadByte());
                                         }
                                         if (cb) cb(error, room, index);
                                         engine::Log::Info(std::string(logName) + " Join to " +
                                                           std::to_string(joinWanted_) + " response " +
                                                           SessionText());
                                     });
}

void Messenger::LeaveRoom(LeaveCallback callback) {
    if (!Ready()) return;
    engine::Log::Info(std::string(logName) + " Leave " + SessionText());
    AppendClientHeader(MessageType::Leave);
    leaveCallback_ = std::move(callback);
    transmitter_.SendRequestToServer(
        MessageType::Leave, sendBuffer_.Bytes().data(), sendBuffer_.Length(), kRequestRetryDelay,
        [this](Error error, BufferReader&) {
            LeaveCallback cb = std::move(leaveCallback_);
            leaveCallback_ = nullptr;
            clientInfo_.room = -1;
            clientInfo_.index = -1;
            if (cb) cb(error);
            engine::Log::Info(std::string(logName) + " Leave response " + SessionText());
        });
}

void Messenger::SendUnreliable(Target target, const BufferWriter& data, std::int8_t targetId) {
    if (!Ready()) return;
    // The whole length goes down: the transport refuses an oversized payload instead of a cut one.
    transmitter_.SendMessageUnreliable(target, data.Bytes().data(), data.Length(), targetId);
}

void Messenger::SendReliable(std::int8_t targetId, const BufferWriter& data) {
    if (!Ready()) return;
    transmitter_.SendMessageReliable(targetId, data.Bytes().data(), data.Length(), kReliableRetryCount,
                                     kReliableRetryDelay);
}

void Messenger::ForgetSender(int index) {
    if (Reliable* reliable = transmitter_.GetReliable()) reliable->ForgetSender(index);
}

void Messenger::ForgetAllSenders() {
    if (Reliable* reliable = transmitter_.GetReliable()) reliable->ForgetAllSenders();
}

}  // namespace Dorvek::Network::Internal
