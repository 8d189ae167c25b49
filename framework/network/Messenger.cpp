/*
 * Runs the client's side of a session with the game server: login, ping, room listing, joining,
 * leaving and private rooms, plus the hand-over of player messages to the transport. A request
 * method checks the session state, fills a protocol struct from clientInfo_, parks the caller's
 * callback in a member and passes the struct to SendRequest; the reply lambda decodes the answer,
 * updates clientInfo_, flag_ or a list, then calls the callback. Start must come first and Login
 * second, because the remaining calls return silently, without invoking their callback, until
 * Ready() holds. The transmitter works on the same clientInfo_, so a change made by a reply is
 * seen there too.
 */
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

}  // namespace

Messenger::Messenger(std::unique_ptr<Socket> socket) : transmitter_(std::move(socket)) {
    // Room for 256 entries up front, so refilling the list in GetRooms does not reallocate up to
    // that size.
    rooms_.reserve(256);
}

// Local wall-clock time in milliseconds counted from year 1. At the Unix epoch in a zone of
// UTC+3:30 the offset is 12600000, giving 62135609400000. The cached offset lives in unlocked
// statics shared by every caller, so calls belong on one thread.
std::int64_t Messenger::LocalClientTime() {
    using namespace std::chrono;
    const std::int64_t unixMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // The zone offset is looked up once a minute: localtime_r may read the zone files.
    static std::int64_t offsetMs = 0;
    static std::int64_t checkedAtMs = -1;
    // Looks the offset up on the first call, after more than a minute, or when the clock was set
    // back. Without the last test a clock moved back an hour would keep the old offset until it
    // had caught up again.
    if (checkedAtMs < 0 || unixMs - checkedAtMs > 60000 || unixMs < checkedAtMs) {
        std::time_t now = static_cast<std::time_t>(unixMs / 1000);
        std::tm local{};
        if (::localtime_r(&now, &local) != nullptr)
            offsetMs = static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
        // Moves on even when the lookup failed: the previous offset (0 at first) stays in use and
        // the next try waits a minute instead of repeating on every call.
        checkedAtMs = unixMs;
    }
    return unixMs + offsetMs + kEpochOffsetMs;
}

std::uint32_t Messenger::ComputeChecksum(const std::uint8_t* buffer, int length) const {
    // A negative length counts as 0, since casting it straight to size_t would give a huge size
    // and a read far beyond the buffer.
    return protocol::ComputeChecksum(buffer, static_cast<std::size_t>(length > 0 ? length : 0), checksumKey_);
}

// Leaves out the token, so the text can go into log lines. to_string promotes the 8-bit index to
// int, so it prints as a number such as -1 and not as a character.
std::string Messenger::SessionText() const {
    return "Id:" + std::to_string(clientInfo_.id) + " Room:" + std::to_string(clientInfo_.room) +
           " Index:" + std::to_string(clientInfo_.index);
}

// Request supplies both the Encode overload and the message type. requestBytes_ is one scratch
// array for all requests, so its contents last only until the next call.
template <typename Request>
void Messenger::SendRequest(const Request& request, RequestMessage::Callback callback) {
    const int length = protocol::Encode(request, requestBytes_);
    transmitter_.SendRequestToServer(Request::kType, requestBytes_.data(), length, kRequestRetryDelay,
                                     std::move(callback));
}

void Messenger::Start(std::span<const std::uint8_t> devicebytes, const Endpoint& serverAddress,
                      ReceivedMessageHandler onReceivedMessage) {
    if (Started()) {
        engine::Log::Warning("[Network] Already started!");
        return;
    }
    // Checked before anything is stored: a refused Start leaves the session unstarted and can be
    // repeated, and the unchecked copy below cannot run past the device array.
    if (devicebytes.size() != static_cast<std::size_t>(protocol::kDeviceIdSize)) {
        engine::Log::Error("[Network] Start: Device id must be 32 bytes");
        return;
    }
    // The device id marks the session as started and is filled in before the transmitter receives
    // clientInfo_.
    clientInfo_.device.emplace();
    std::copy(devicebytes.begin(), devicebytes.end(), clientInfo_.device->begin());
    transmitter_.Start(clientInfo_, serverAddress, std::move(onReceivedMessage));
}

void Messenger::Stop() {
    if (!Started()) return;
    // Must precede the two steps below: the logout request takes its header from clientInfo_ and
    // goes out through the transmitter. It does nothing when the client never logged in.
    Logout();
    transmitter_.Stop();
    clientInfo_ = ClientInfo{};
}

// Already logged in, the callback runs at once, inside this call; otherwise it runs when the
// request completes. Before Start it is dropped without being called.
void Messenger::Login(LoginCallback callback) {
    if (!Started()) return;
    if (Loggedin()) {
        if (callback) callback(Error::NoError);
        return;
    }
    protocol::LoginRequest request;
    request.device = *clientInfo_.device;
    // Neither the device id (the account's login secret) nor the token it earns is ever logged.
    engine::Log::Info(std::string(logName) + " Login");
    loginCallback_ = std::move(callback);
    SendRequest(protocol::Seal(request, checksumKey_), [this](Error error, BufferReader& reply) {
        // Taken out of the member before it runs, so a callback that calls Login again can store a
        // new one without this reply erasing it. The explicit nullptr empties the member whatever
        // the move left there. The other reply handlers do the same.
        LoginCallback cb = std::move(loginCallback_);
        loginCallback_ = nullptr;
        Error result = error;
        if (error == Error::NoError) {
            protocol::LoginReply m;
            // The identity is taken over only from a reply that both decodes and carries a valid
            // seal; otherwise the result becomes Invalid and clientInfo_ stays as it was. Room and
            // index come from the server too, so a login can leave the client already in a room.
            if (protocol::Decode(reply.Bytes(), m) && protocol::IsSealed(m, checksumKey_)) {
                clientInfo_.token = m.token;
                clientInfo_.id = m.id;
                clientInfo_.room = m.room;
                clientInfo_.index = m.index;
            } else {
                result = Error::Invalid;
            }
        }
        if (cb) cb(result);
        // Reads members after the callback has run, so the callback must not destroy this object,
        // and the text shows any session change it made.
        engine::Log::Info(std::string(logName) + " Login response " + SessionText());
    });
}

// Sends without a callback and leaves clientInfo_ alone; Stop does the clearing.
void Messenger::Logout() {
    if (!Ready()) return;
    protocol::LogoutRequest request;
    request.header = HeaderOf(clientInfo_);
    SendRequest(protocol::Seal(request, checksumKey_), nullptr);
}

void Messenger::SendPing(PingCallback callback) {
    if (!Ready()) return;
    protocol::PingRequest request;
    request.header = HeaderOf(clientInfo_);
    // The server echoes this value, so the round trip needs no stored send time: sent at 5000 and
    // answered at 5080, the ping is 80.
    request.clientTime = clientClock_();
    pingCallback_ = std::move(callback);
    SendRequest(request, [this](Error error, BufferReader& reply) {
        PingCallback cb = std::move(pingCallback_);
        pingCallback_ = nullptr;
        std::int64_t pingTime = 0;
        protocol::PingReply m;
        // An error reply carries no body, and a short reply is no reply: neither may set the clock.
        if (error == Error::NoError && !protocol::Decode(reply.Bytes(), m)) error = Error::Invalid;
        if (error == Error::NoError) {
            serverTime_ = m.serverTime;
            flag_ = static_cast<Flag>(m.flag);
            // A hostile echo must not overflow the difference; it wraps instead.
            pingTime = static_cast<std::int64_t>(static_cast<std::uint64_t>(clientClock_()) -
                                                 static_cast<std::uint64_t>(m.clientTime));
        }
        if (cb) cb(error, pingTime);
    });
}

void Messenger::GetRooms(std::int16_t startRoomIndex, std::uint8_t count, bool excludeFullRooms,
                         RoomsCallback callback) {
    if (!Ready()) return;
    protocol::RoomsRequest request;
    request.token = clientInfo_.token;
    request.id = clientInfo_.id;
    request.excludeFull = excludeFullRooms;
    request.first = startRoomIndex;
    request.count = count;
    roomsCallback_ = std::move(callback);
    SendRequest(request, [this](Error error, BufferReader& reply) {
        RoomsCallback cb = std::move(roomsCallback_);
        roomsCallback_ = nullptr;
        // Emptied before the error is looked at, so a failed request hands over an empty list and
        // not the previous one.
        rooms_.clear();
        protocol::RoomsReply m;
        if (error == Error::NoError && !protocol::Decode(reply.Bytes(), m)) error = Error::Invalid;
        if (error == Error::NoError) rooms_.assign(m.players.begin(), m.players.begin() + m.count);
        if (cb) cb(error, static_cast<std::uint8_t>(rooms_.size()), rooms_);
    });
}

void Messenger::JoinRoom(std::int16_t roomIndex, JoinCallback callback) {
    if (!Ready()) return;
    engine::Log::Info(std::string(logName) + " Join to " + std::to_string(roomIndex) + " " + SessionText());
    protocol::JoinRequest request;
    request.token = clientInfo_.token;
    request.id = clientInfo_.id;
    request.room = roomIndex;
    joinCallback_ = std::move(callback);
    joinWanted_ = roomIndex;
    SendRequest(request, [this](Error error, BufferReader& reply) {
        JoinCallback cb = std::move(joinCallback_);
        joinCallback_ = nullptr;
        // These stay -1 for the callback when the join fails, while clientInfo_ keeps its former
        // room and index.
        std::int16_t room = -1;
        std::int8_t index = -1;
        protocol::JoinReply m;
        if (error == Error::NoError && !protocol::Decode(reply.Bytes(), m)) error = Error::Invalid;
        if (error == Error::NoError) {
            room = m.room;
            index = m.index;
            clientInfo_.room = room;
            clientInfo_.index = index;
            flag_ = static_cast<Flag>(m.flag);
        }
        if (cb) cb(error, room, index);
        engine::Log::Info(std::string(logName) + " Join to " + std::to_string(joinWanted_) + " response " +
                          SessionText());
    });
}

void Messenger::LeaveRoom(LeaveCallback callback) {
    if (!Ready()) return;
    engine::Log::Info(std::string(logName) + " Leave " + SessionText());
    protocol::LeaveRequest request;
    request.header = HeaderOf(clientInfo_);
    leaveCallback_ = std::move(callback);
    SendRequest(request, [this](Error error, BufferReader&) {
        LeaveCallback cb = std::move(leaveCallback_);
        leaveCallback_ = nullptr;
        // Done whatever the error, so after a failed or unanswered leave the client still regards
        // itself as outside any room.
        clientInfo_.room = -1;
        clientInfo_.index = -1;
        if (cb) cb(error);
        engine::Log::Info(std::string(logName) + " Leave response " + SessionText());
    });
}

void Messenger::ReservePrivateRoom(std::uint8_t bots, ReserveCallback callback) {
    if (!Ready()) return;
    engine::Log::Info(std::string(logName) + " Reserve a private room for " + std::to_string(bots) +
                      " bots " + SessionText());
    protocol::ReserveRequest request;
    request.token = clientInfo_.token;
    request.id = clientInfo_.id;
    request.bots = bots;
    reserveCallback_ = std::move(callback);
    SendRequest(request, [this](Error error, BufferReader& reply) {
        ReserveCallback cb = std::move(reserveCallback_);
        reserveCallback_ = nullptr;
        protocol::ReserveReply m;
        if (error == Error::NoError && !protocol::Decode(reply.Bytes(), m)) error = Error::Invalid;
        // Stays empty on failure; only a decoded reply without error fills it.
        std::string code;
        if (error == Error::NoError) {
            clientInfo_.room = m.room;
            clientInfo_.index = m.index;
            flag_ = static_cast<Flag>(m.flag);
            code = protocol::PrivateCodeText(m.code);
        }
        // The code is not logged: it is the room's key.
        engine::Log::Info(std::string(logName) + " Reserve response " + protocol::ErrorName(error) + " " +
                          SessionText());
        if (cb) cb(error, m.room, m.index, code);
    });
}

void Messenger::JoinPrivateRoom(const protocol::PrivateCode& code, JoinCallback callback) {
    if (!Ready()) return;
    engine::Log::Info(std::string(logName) + " Join by code " + SessionText());
    protocol::JoinCodeRequest request;
    request.token = clientInfo_.token;
    request.id = clientInfo_.id;
    request.code = code;
    // Separate from joinCallback_, so a join by index and a join by code in flight together do not
    // displace each other's callback.
    joinCodeCallback_ = std::move(callback);
    SendRequest(request, [this](Error error, BufferReader& reply) {
        JoinCallback cb = std::move(joinCodeCallback_);
        joinCodeCallback_ = nullptr;
        protocol::JoinCodeReply m;
        if (error == Error::NoError && !protocol::Decode(reply.Bytes(), m)) error = Error::Invalid;
        if (error == Error::NoError) {
            clientInfo_.room = m.room;
            clientInfo_.index = m.index;
            flag_ = static_cast<Flag>(m.flag);
        }
        engine::Log::Info(std::string(logName) + " Join by code response " + protocol::ErrorName(error) +
                          " " + SessionText());
        // After a failure m may hold defaults or a partly decoded reply, so -1 is passed in place
        // of its fields.
        if (cb) cb(error, error == Error::NoError ? m.room : -1, error == Error::NoError ? m.index : -1);
    });
}

void Messenger::GetPrivateRooms(PrivateRoomsCallback callback) {
    if (!Ready()) return;
    protocol::PrivateRoomsRequest request;
    request.token = clientInfo_.token;
    request.id = clientInfo_.id;
    privateRoomsCallback_ = std::move(callback);
    SendRequest(request, [this](Error error, BufferReader& reply) {
        PrivateRoomsCallback cb = std::move(privateRoomsCallback_);
        privateRoomsCallback_ = nullptr;
        protocol::PrivateRoomsReply m;
        privatePlayers_.clear();
        privateBots_.clear();
        if (error == Error::NoError && !protocol::Decode(reply.Bytes(), m)) error = Error::Invalid;
        if (error == Error::NoError) {
            // Both lists are cut to the same m.count, which keeps entry i of one paired with entry
            // i of the other.
            privatePlayers_.assign(m.players.begin(), m.players.begin() + m.count);
            privateBots_.assign(m.bots.begin(), m.bots.begin() + m.count);
        }
        if (cb) cb(error, m.first, privatePlayers_, privateBots_);
    });
}

void Messenger::SendUnreliable(Target target, const BufferWriter& data, std::int8_t targetId) {
    if (!Ready()) return;
    // The whole length goes down: the transport refuses an oversized payload instead of a cut one.
    transmitter_.SendMessageUnreliable(target, data.Bytes().data(), data.Length(), targetId);
}

void Messenger::SendReliable(std::int8_t targetId, const BufferWriter& data) {
    // Dropped silently when not ready; nothing is queued for a later login.
    if (!Ready()) return;
    transmitter_.SendMessageReliable(targetId, data.Bytes().data(), data.Length(), kReliableRetryCount,
                                     kReliableRetryDelay);
}

void Messenger::ForgetSender(int index) {
    // Does nothing while the transmitter has no reliable layer to offer.
    if (Reliable* reliable = transmitter_.GetReliable()) reliable->ForgetSender(index);
}

void Messenger::ForgetAllSenders() {
    if (Reliable* reliable = transmitter_.GetReliable()) reliable->ForgetAllSenders();
}

}  // namespace Dorvek::Network::Internal
