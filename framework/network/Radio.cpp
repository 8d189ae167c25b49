/*
 * Joins the game to one Messenger and a table of sixteen seats, all held in a single State that
 * outlives the scene object. Connect creates that object and starts the messenger; each frame then
 * drives the transport, and once a second a routine logs in or pings. Clean login and ping replies
 * stamp aliveTime, which gates the sending and receiving of payloads. Room replies pass through
 * ErrorExist, where Expired starts one shared login and queues the interrupted request for
 * repetition. Remote players enter the table with their first payload and leave after long
 * silence, a change of room or the end of the link.
 */
#include "framework/network/Radio.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/net/UdpSocket.h"
#include "engine/scene/Node.h"

namespace Dorvek::Network {

namespace {

// Pings go out about once a second, so a few lost replies do not end the connection: 4.9 s after
// the last one IsConnected still holds, at 5.0 s it no longer does.
constexpr double kAliveSeconds = 5.0;

struct State {
    std::shared_ptr<NetPlayer> myPlayer = std::make_shared<NetPlayer>();
    std::unique_ptr<Internal::Messenger> messenger = std::make_unique<Internal::Messenger>();
    std::array<std::shared_ptr<NetPlayer>, Radio::maxPlayers> players;
    bool logingin = false;
    // Requests interrupted by Expired, repeated in order once a login succeeds. Several may be
    // waiting when more than one reply carried Expired before the new login was answered.
    std::vector<std::function<void()>> followUps;
    // Lies far enough in the past that the link counts as dead before the first reply: at real
    // time 0 the difference is already 10 s, above the limit of 5.
    double aliveTime = -10.0;
    float playerActiveTimeout = 5.0f;
    float playerDestroyTimeout = 30.0f;
    std::int64_t ping = 0;
    // The private room we were seated in and its code.
    std::int16_t privateRoom = -1;
    std::string privateCode;
};

// Built on the first call, so its construction does not depend on the order in which static
// objects of different source files are initialised.
State& S() {
    static State state;
    return state;
}

// Real time runs on while the game is paused, so a link that stops answering is noticed then too.
// Player silence is measured on game time instead.
double RealNow() {
    return engine::Time::RealtimeSinceStartup();
}

}  // namespace

// The events stand outside State: Shutdown keeps their handlers for the next Connect, and only
// ResetForTests clears them.
engine::Event<Error> Radio::OnError;
engine::Event<const std::shared_ptr<NetPlayer>&> Radio::OnPlayerConnected;
engine::Event<const std::shared_ptr<NetPlayer>&> Radio::OnPlayerDestroyed;

// The reference holds until ResetForTests replaces the messenger, so callers should fetch it anew
// rather than store it.
Internal::Messenger& Radio::GetMessenger() {
    return *S().messenger;
}
NetPlayer& Radio::Player() {
    return *S().myPlayer;
}
std::shared_ptr<NetPlayer> Radio::PlayerShared() {
    return S().myPlayer;
}
std::shared_ptr<NetPlayer> Radio::GetPlayer(int index) {
    if (index < 0 || index >= maxPlayers) return nullptr;
    return S().players[static_cast<std::size_t>(index)];
}
std::uint32_t Radio::Token() {
    return S().messenger->Token();
}
std::int16_t Radio::RoomId() {
    return S().messenger->Room();
}
std::int8_t Radio::PlayerId() {
    return S().messenger->Index();
}
bool Radio::IsMaster() {
    return (S().messenger->FlagBits() & static_cast<std::uint8_t>(Flag::Master)) != 0;
}
std::int64_t Radio::ServerTime() {
    return S().messenger->ServerTime();
}
bool Radio::IsConnected() {
    return S().messenger->Token() != 0 && RealNow() - S().aliveTime < kAliveSeconds;
}
std::int64_t Radio::Ping() {
    return S().ping;
}
float Radio::PlayerActiveTimeout() {
    return S().playerActiveTimeout;
}
void Radio::SetPlayerActiveTimeout(float seconds) {
    S().playerActiveTimeout = seconds;
}
float Radio::PlayerDestoryTimeout() {
    return S().playerDestroyTimeout;
}
void Radio::SetPlayerDestoryTimeout(float seconds) {
    S().playerDestroyTimeout = seconds;
}

void Radio::ResetForTests(std::unique_ptr<Internal::Socket> socket) {
    // Comes first so that the old messenger is stopped before it is replaced and handlers still
    // hear OnPlayerDestroyed before they are cleared below.
    Disconnect();
    State& s = S();
    s.messenger = std::make_unique<Internal::Messenger>(std::move(socket));
    s.myPlayer = std::make_shared<NetPlayer>();
    s.players = {};
    s.logingin = false;
    s.followUps.clear();
    s.aliveTime = -10.0;
    s.playerActiveTimeout = 5.0f;
    s.playerDestroyTimeout = 30.0f;
    s.ping = 0;
    OnError.Clear();
    OnPlayerConnected.Clear();
    OnPlayerDestroyed.Clear();
}

void Radio::Connect(const std::string& serverAddress, std::span<const std::uint8_t> deviceId) {
    if (instance_ != nullptr) return;
    auto node = engine::Node::Create("Radio");
    engine::DontDestroyOnLoad(node.get());
    // Set before the address is parsed. After a bad address the object exists but the messenger is
    // not started, so PerSecond neither logs in nor pings, and another Connect does nothing until
    // Disconnect.
    instance_ = node->AddComponent<Radio>();

    auto endpoint = engine::UdpAddress::Parse(serverAddress);
    if (!endpoint) {
        engine::Log::Error("[Network] Radio: not an IPv4 address and port: " + serverAddress);
        return;
    }
    const dorvek::protocol::ChecksumKey defaults = dorvek::protocol::kDevelopmentChecksumKey;
    // The settings store holds signed ints, so the unsigned constants are cast there and back
    // without losing bits: 0xFFFFFFFF is stored as -1 and read back as 0xFFFFFFFF.
    S().messenger->SetChecksumKey({static_cast<std::uint32_t>(engine::Settings::GetInt(
                                       kChecksumMultiplierKey, static_cast<int>(defaults.multiplier))),
                                   static_cast<std::uint32_t>(engine::Settings::GetInt(
                                       kChecksumAddendKey, static_cast<int>(defaults.addend)))});
    S().messenger->Start(deviceId, *endpoint, &Radio::OnReceivedMessage);
}

void Radio::Disconnect() {
    if (instance_ == nullptr) return;
    Radio* radio = instance_;
    // Cleared before Destroy, so that OnDestroy sees it is no longer the instance and returns;
    // otherwise Shutdown would run twice.
    instance_ = nullptr;
    engine::Destroy(&radio->GetNode());
    Shutdown();
}

void Radio::Shutdown() {
    S().messenger->Stop();
    // A login still unanswered at this point must not leave the flag set, or Login would return
    // early throughout the next session.
    S().logingin = false;
    S().followUps.clear();
    S().ping = 0;
    S().privateRoom = -1;
    S().privateCode.clear();
    // Includes the local player's seat. Handlers run with instance_ already null, so a JoinRoom or
    // GetRooms call from one of them does nothing.
    for (int i = 0; i < maxPlayers; ++i) RemovePlayer(i);
}

void Radio::OnStart() {
    if (instance_ == this) StartRoutine(PerSecond());
}

void Radio::OnUpdate() {
    // Unscaled time keeps request repeats running while the game is paused or slowed.
    if (instance_ == this) S().messenger->Update(engine::Time::UnscaledDeltaTime());
}

void Radio::OnDestroy() {
    // Destroyed by someone else (a world reset): the link ends as with Disconnect.
    if (instance_ != this) return;
    instance_ = nullptr;
    Shutdown();
}

engine::Task<> Radio::PerSecond() {
    for (;;) {
        State& s = S();
        const double now = engine::Time::GameTime();
        for (int i = 0; i < maxPlayers; ++i) {
            const auto& p = s.players[static_cast<std::size_t>(i)];
            // The local player never times out.
            if (!p || p->IsMine()) continue;
            const double silent = now - p->lastActiveTime;
            // With the default limits, a player silent for 12 s is inactive but keeps the seat,
            // and one silent for 31 s is removed.
            p->isActive_ = silent < s.playerActiveTimeout;
            // Must stay the last use of p: it refers to the table entry that RemovePlayer empties.
            if (silent > s.playerDestroyTimeout) RemovePlayer(i);
        }
        // This is also the retry after a failed login: the failure clears logingin, and the next
        // pass tries again.
        if (s.messenger->Loggedin())
            SendPing();
        else if (s.messenger->Started())
            Login(nullptr);
        co_await engine::WaitRealtime(1.0);
    }
}

void Radio::Login(std::function<void()> onSuccess) {
    State& s = S();
    if (instance_ == nullptr) return;
    // Queued before the check below, so a request that expires while a login is already under way
    // is kept and runs with the others.
    if (onSuccess) s.followUps.push_back(std::move(onSuccess));
    if (s.logingin) return;
    s.logingin = true;
    // After Expired the messenger still holds the room it was in; the new login's reply says
    // whether the server kept it (a restarted server has forgotten every room).
    const bool wasInRoom = RoomId() >= 0;
    s.messenger->Login([wasInRoom](Error error) {
        // Cleared before the error check, because an Expired answer makes ErrorExist call Login
        // again, which would return at once if the flag were still set.
        S().logingin = false;
        // On failure the queued requests stay in place and wait for a later login that succeeds.
        if (ErrorExist(error, nullptr)) return;
        S().aliveTime = RealNow();
        // Moved to a local list so that a follow-up which changes the queue cannot disturb the
        // loop below.
        auto followUps = std::move(S().followUps);
        S().followUps.clear();
        for (auto& f : followUps) f();
        // A new session: whoever sits in the room now is new to this one, so no seat's earlier
        // numbers may suppress their messages.
        S().messenger->ForgetAllSenders();
        // The server put the client back into its room.
        if (PlayerId() >= 0) {
            // If the index is unchanged, AddPlayer finds the local player there and raises
            // nothing. If it went from 3 to 5, seat 3 is emptied and seat 5 filled.
            AddPlayer(PlayerId());
        } else if (wasInRoom) {
            // It did not: take a seat again at once rather than staying out of every room.
            engine::Log::Info("[Network] [Radio] Back in no room after a new login; joining again");
            JoinRoom(-1);
        }
    });
}

void Radio::SendPing() {
    S().messenger->SendPing([](Error error, std::int64_t pingTime) {
        // No follow-up is needed after Expired, since PerSecond sends another ping anyway.
        if (ErrorExist(error, nullptr)) return;
        S().aliveTime = RealNow();
        S().ping = pingTime;
    });
}

// True means the reply carried an error and the caller must not use its values. Expired leads to a
// login and is not reported through OnError; every other error is.
bool Radio::ErrorExist(Error error, std::function<void()> onExpiredAndLoggedin) {
    if (error == Error::NoError) return false;
    if (error == Error::Expired)
        Login(std::move(onExpiredAndLoggedin));
    else
        OnError.Invoke(error, "[Network] [Radio] OnError");
    return true;
}

void Radio::GetRooms(std::int16_t startRoomIndex, std::uint8_t count, bool excludeFullRooms,
                     RoomsCallback callback) {
    if (instance_ == nullptr) return;
    S().messenger->GetRooms(
        startRoomIndex, count, excludeFullRooms,
        [=](Error error, std::uint8_t n, const std::vector<std::uint8_t>& rooms) {
            // The lambda copies the arguments and the callback, because the repeat runs long after
            // this call has returned. On errors other than Expired the callback is not called;
            // only OnError tells.
            if (ErrorExist(error, [=] { GetRooms(startRoomIndex, count, excludeFullRooms, callback); }))
                return;
            if (callback) callback(n, rooms);
        });
}

void Radio::JoinRoom(std::int16_t roomIndex, JoinCallback callback) {
    // Applies to the repeat as well: if the new login put the client back into a room, the queued
    // join ends here and its callback is not called.
    if (instance_ == nullptr || RoomId() >= 0) return;
    S().messenger->JoinRoom(roomIndex, [=](Error error, std::int16_t roomId, std::int8_t playerId) {
        if (ErrorExist(error, [=] { JoinRoom(roomIndex, callback); })) return;
        // Every seat of the new room is someone new to us.
        S().messenger->ForgetAllSenders();
        // Runs before AddPlayer, so the callback cannot yet count on finding the local player in
        // the table at its new index.
        if (callback) callback(roomId, playerId);
        AddPlayer(playerId);
    });
}

void Radio::LeaveRoom(LeaveCallback callback) {
    if (instance_ == nullptr || RoomId() < 0) return;
    // The table is left as it is. Remote entries go once they are silent too long or their index
    // is taken over, and the local entry moves with the next AddPlayer.
    S().messenger->LeaveRoom([callback = std::move(callback)](Error error) {
        if (ErrorExist(error, nullptr)) return;
        if (callback) callback();
    });
}

void Radio::ReservePrivateRoom(std::uint8_t bots, PrivateCallback done) {
    if (instance_ == nullptr) return;
    S().messenger->ReservePrivateRoom(
        bots, [=](Error error, std::int16_t, std::int8_t playerId, const std::string& code) {
            // Only Expired goes through ErrorExist, so refusals reach `done` and not OnError.
            // Returning here keeps `done` silent until the repeated request is answered.
            if (error == Error::Expired) {
                ErrorExist(error, [=] { ReservePrivateRoom(bots, done); });
                return;
            }
            if (error == Error::NoError) EnterPrivateRoom(playerId, code);
            if (done) done(error);
        });
}

void Radio::JoinPrivateRoom(const dorvek::protocol::PrivateCode& code, PrivateCallback done) {
    if (instance_ == nullptr) return;
    S().messenger->JoinPrivateRoom(code, [=](Error error, std::int16_t, std::int8_t playerId) {
        if (error == Error::Expired) {
            ErrorExist(error, [=] { JoinPrivateRoom(code, done); });
            return;
        }
        // The reply carries no code, so the text is made from the one that was asked for.
        if (error == Error::NoError) EnterPrivateRoom(playerId, dorvek::protocol::PrivateCodeText(code));
        if (done) done(error);
    });
}

void Radio::EnterPrivateRoom(std::int8_t playerId, const std::string& code) {
    State& s = S();
    if (playerId < 0 || playerId >= maxPlayers) return;
    // A repeated answer for the seat we already hold changes nobody.
    const bool same =
        s.privateRoom == RoomId() && s.players[static_cast<std::size_t>(playerId)] == s.myPlayer;
    // Written only after `same` has been worked out, since that test needs the previous room.
    s.privateRoom = RoomId();
    s.privateCode = code;
    if (same) return;
    // The local player is skipped, so no OnPlayerDestroyed is raised for it; AddPlayer moves its
    // entry if the index changed.
    for (int i = 0; i < maxPlayers; ++i)
        if (s.players[static_cast<std::size_t>(i)] && s.players[static_cast<std::size_t>(i)] != s.myPlayer)
            RemovePlayer(i);
    s.messenger->ForgetAllSenders();
    AddPlayer(playerId);
}

std::string Radio::PrivateRoomCode() {
    const State& s = S();
    // The stored code is not cleared on moving to another room; the comparison hides it. After
    // private room 7, a seat in public room 2 gives an empty text. The test for 0 or more keeps -1
    // from matching a RoomId of -1.
    return instance_ != nullptr && s.privateRoom >= 0 && RoomId() == s.privateRoom ? s.privateCode
                                                                                   : std::string();
}

void Radio::SendUnreliable(Target target, const BufferWriter& data, std::int8_t otherId) {
    if (!IsConnected()) return;
    S().messenger->SendUnreliable(target, data, otherId);
}

void Radio::SendReliable(Target target, const BufferWriter& data, std::int8_t otherId) {
    if (!IsConnected()) return;
    State& s = S();
    // The messenger takes one addressee per reliable message, so groups are spread out here. With
    // seats 0, 2 and 5 filled and the local player in 2, All sends to 0, 2 and 5, Other to 0 and
    // 5. A remote player who has not been heard from has no entry and is not addressed.
    switch (target) {
        case Target::All:
            for (int i = 0; i < maxPlayers; ++i)
                if (s.players[static_cast<std::size_t>(i)])
                    s.messenger->SendReliable(static_cast<std::int8_t>(i), data);
            break;
        case Target::Other:
            for (int i = 0; i < maxPlayers; ++i) {
                const auto& p = s.players[static_cast<std::size_t>(i)];
                if (p && p->IsOther()) s.messenger->SendReliable(static_cast<std::int8_t>(i), data);
            }
            break;
        case Target::Player:
            s.messenger->SendReliable(otherId, data);
            break;
    }
}

void Radio::OnReceivedMessage(Error error, std::int8_t senderId, BufferReader& buffer,
                              std::uint8_t dataSize) {
    // Payloads do not refresh aliveTime, so even a steady stream of them is dropped once login and
    // ping replies have been missing for 5 s.
    if (!IsConnected()) return;
    if (ErrorExist(error, nullptr)) return;
    if (senderId < 0 || senderId >= maxPlayers) return;
    std::shared_ptr<NetPlayer>& entry = S().players[static_cast<std::size_t>(senderId)];
    NetPlayer* player = entry.get();
    // A first message fills an empty seat. The second case is a seat still marked as the local
    // player's from an earlier room. AddPlayer cannot return null here, as the range was checked
    // above.
    if (player == nullptr || (player == S().myPlayer.get() && senderId != PlayerId()))
        player = AddPlayer(senderId).get();
    player->CallReceived(buffer, dataSize);
}

std::shared_ptr<NetPlayer> Radio::AddPlayer(std::int8_t id) {
    State& s = S();
    if (id < 0 || id >= maxPlayers) return nullptr;
    std::shared_ptr<NetPlayer>& entry = s.players[static_cast<std::size_t>(id)];
    if (entry) {
        const bool mine = entry == s.myPlayer;
        const bool ours = id == PlayerId();
        // The right kind of occupant already sits here, so nothing changes and no event is raised.
        // A mismatch arises when, say, the local player moved from seat 2 to 4 and a message now
        // comes from 2.
        if (mine == ours) return entry;
        if (mine) {
            // The local player's entry from an earlier room: a remote player now has that index.
            entry.reset();
        } else {
            // A remote player of an earlier room still holds the index the local player now has.
            RemovePlayer(id);
        }
    }
    if (id == PlayerId()) {
        // The local player has one index at a time.
        for (auto& other : s.players)
            if (other == s.myPlayer) other.reset();
    }
    // The local player keeps one object across rooms, so references and handlers held by the game
    // stay valid; each new remote occupant gets a fresh object.
    std::shared_ptr<NetPlayer> player = id == PlayerId() ? s.myPlayer : std::make_shared<NetPlayer>();
    // A new player took the seat: its numbering has nothing to do with the previous occupant's.
    if (player != s.myPlayer) s.messenger->ForgetSender(id);
    // Stored and numbered before the event, so a handler that calls GetPlayer or reads Id finds
    // the new player.
    entry = player;
    player->SetId(id);
    OnPlayerConnected.Invoke(player, "[Network] [Radio] OnPlayerConnected");
    return player;
}

// The index is not checked here; callers pass 0 to 15. An empty seat raises no event.
void Radio::RemovePlayer(int index) {
    std::shared_ptr<NetPlayer>& entry = S().players[static_cast<std::size_t>(index)];
    if (!entry) return;
    // The seat is emptied before the event, so handlers see it free, while this local pointer
    // keeps the player alive until they have all run.
    std::shared_ptr<NetPlayer> player = std::move(entry);
    entry.reset();
    // Whoever takes the seat next is someone new.
    S().messenger->ForgetSender(index);
    OnPlayerDestroyed.Invoke(player, "[Network] [Radio] OnPlayerDestroyed");
}

}  // namespace Dorvek::Network
