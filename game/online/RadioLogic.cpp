/*
 * Runs the room side of online play: it connects, keeps us seated, and keeps PlayInfo::players in
 * step with who is in the room. A connecting player gets a record, a payload subscription in the
 * router and an introduction through the handshake; the router then calls OnPlayerReceived, which
 * updates that record and its car. Three routines started in OnStart look after the seat, the
 * search for a busier room and our presence while we have no car. Leaving players are undone in
 * RadioOnPlayerDestroyed.
 */
#include "game/online/RadioLogic.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "framework/Core.h"
#include "framework/LoadPhases.h"
#include "framework/Loader.h"
#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "framework/network/NetPlayer.h"
#include "framework/network/Radio.h"
#include "framework/storage/Utf8.h"
#include "game/account/Config.h"
#include "game/online/RadioCar.h"
#include "game/online/RadioChatLogic.h"
#include "game/online/RoomPayloads.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"

namespace game {

DORVEK_COMPONENT(RadioLogic);

// The room logic lives for the whole game on its own persistent object.
DORVEK_LOAD_HOOK(Dorvek::LoadPhase::AfterFirstScene, "RadioLogic", [] {
    // An instance already there is kept, so running the hook again makes no second room logic.
    if (RadioLogic::Instance() != nullptr) return;
    auto node = engine::Node::Create("RadioLogic");
    engine::DontDestroyOnLoad(node.get());
    node->AddComponent<RadioLogic>();
});

namespace {

using Dorvek::Network::BufferReader;
using Dorvek::Network::BufferWriter;
using Dorvek::Network::NetPlayer;
using Dorvek::Network::Radio;
using Dorvek::Network::Target;

// Set by the first RadioLogic created and cleared only by that same one; null before and after.
RadioLogic* instance = nullptr;

// Shared by the meta, stats and beacon payloads. Each is written and sent with no co_await in
// between, so a routine cannot overwrite another's half-sent payload.
BufferWriter& Writer() {
    static BufferWriter writer(256);
    return writer;
}

}  // namespace

RadioLogic* RadioLogic::Instance() {
    return instance;
}

int RadioLogic::DroppedPayloads() {
    return instance != nullptr ? instance->router_.Dropped() : 0;
}

// Our own record is found too once its network player is bound. Records without one are skipped,
// and an unknown index gives null.
PlayerPtr RadioLogic::FindPlayer(int index) {
    for (const PlayerPtr& p : PlayInfo::players)
        if (p && p->net && p->net->Id() == index) return p;
    return nullptr;
}

// Goes to the whole room, so the target seat is -1; the overload with a target serves a single
// player.
void RadioLogic::SendMeta() {
    SendMeta(Target::Other, -1);
}

void RadioLogic::SendStats() {
    SendStats(Target::Other, -1);
}

void RadioLogic::SendReliable(Target target, const BufferWriter& w, std::int8_t targetId) {
    Radio::Player().SendReliable(target, w, targetId);
}

void RadioLogic::SendMeta(Target target, std::int8_t targetId) {
    if (!PlayInfo::player) return;
    RoomPayloads::WriteMeta(Writer(), RadioMessageType::Meta, PlayInfo::player->meta);
    SendReliable(target, Writer(), targetId);
}

void RadioLogic::SendStats(Target target, std::int8_t targetId) {
    if (!PlayInfo::player) return;
    RoomPayloads::WriteStats(Writer(), PlayInfo::player->stats);
    SendReliable(target, Writer(), targetId);
}

RadioLogic::RadioLogic()
    : router_("[RadioLogic]", [this](const PlayerPtr& player, RadioMessageType type, BufferReader& body) {
          OnPlayerReceived(player, type, body);
      }) {}

// Addresses one seat, unlike the room-wide sends above.
void RadioLogic::SendReliable(std::int8_t seat, const BufferWriter& payload) {
    SendReliable(Target::Player, payload, seat);
}

void RadioLogic::ForgetSender(int seat) {
    Radio::GetMessenger().ForgetSender(seat);
}

// Null until the local player exists. The pointer leads into that player's record, so it should
// not be kept beyond it.
const PlayerMeta* RadioLogic::OurMeta() const {
    return PlayInfo::player ? &PlayInfo::player->meta : nullptr;
}

// Returns a reference, so the fallback is a static empty record that outlives the call.
const PlayerStats& RadioLogic::OurStats() const {
    static const PlayerStats none;
    return PlayInfo::player ? PlayInfo::player->stats : none;
}

void RadioLogic::OnCreate() {
    if (instance == nullptr) instance = this;
    if (PlaySession* session = PlaySession::Active()) {
        // Plugs in the car synchronisation, so cars the session builds get their network
        // behaviour. The session is remembered so that OnDestroy can unplug it.
        session->SetCarSync(&carSync_);
        pluggedInto_ = session;
    }
    Subscribe(Radio::OnPlayerConnected,
              [this](const std::shared_ptr<NetPlayer>& p) { RadioOnPlayerConnected(p); });
    Subscribe(Radio::OnPlayerDestroyed,
              [this](const std::shared_ptr<NetPlayer>& p) { RadioOnPlayerDestroyed(p); });
    Subscribe(Radio::OnError, [](Dorvek::Network::Error error) {
        engine::Log::Error(std::string("[RadioLogic] Radio error: ") + dorvek::protocol::ErrorName(error));
    });
    // The player events are subscribed before this, so none is missed once the link comes up.
    // Connect reads the remote configuration, hence the wait for loading to complete.
    if (Dorvek::Loader::Completed())
        Connect();
    else
        Subscribe(Dorvek::Loader::OnLoadCompleted(), [this] { Connect(); });
}

void RadioLogic::OnStart() {
    StartRoutine(RoomCheck());
    StartRoutine(StayInRoom());
    StartRoutine(Beacon());
}

void RadioLogic::OnDestroy() {
    if (instance == this) instance = nullptr;
    // The remembered session may be gone by now, so it is only compared with the active one and
    // used when they match.
    if (pluggedInto_ != nullptr && pluggedInto_ == PlaySession::Active()) pluggedInto_->SetCarSync(nullptr);
    pluggedInto_ = nullptr;
    // Raises the player-destroyed event for everyone, which ends each payload subscription.
    Radio::Disconnect();
    // Comes after the disconnect, whose events close subscriptions player by player; this clears
    // whatever is left.
    router_.CloseAll();
    handshake_.ForgetAll();
}

void RadioLogic::Connect() {
    const std::string& device = Dorvek::Core::DeviceId();
    // The id is passed on as raw bytes of a fixed size, so any other length stops here, before a
    // connection is tried.
    if (device.size() != static_cast<std::size_t>(dorvek::protocol::kDeviceIdSize)) {
        engine::Log::Error("[RadioLogic] The device id is not 32 bytes; the realtime link stays off");
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(device.data());
    // The remote configuration names the server; DORVEK_REALTIME_ADDRESS points a development or
    // test game at another one (like DORVEK_ONLINE_DOMAIN for the web server).
    std::string address = Config::RemoteData().serverInfo.realtimeAddress;
    // An empty variable counts as unset and leaves the configured address in place.
    if (const char* over = std::getenv("DORVEK_REALTIME_ADDRESS"); over != nullptr && *over != '\0')
        address = over;
    Radio::Connect(address, std::span(bytes, device.size()));
}

engine::Task<> RadioLogic::StayInRoom() {
    for (;;) {
        // A negative room id means we have no seat, and -1 asks for no particular room. Since the
        // check repeats, a join that failed or a lost seat is followed by another try.
        if (Radio::IsConnected() && Radio::RoomId() < 0) Radio::JoinRoom(-1);
        co_await engine::WaitRealtime(kJoinInterval);
    }
}

engine::Task<> RadioLogic::Beacon() {
    for (;;) {
        // Waiting comes first, so each continue below still passes through a pause and the loop
        // never spins.
        co_await engine::WaitRealtime(kBeaconInterval);
        // Players meet on their first payload, which is normally our parked or driving car's. Without
        // a car of ours (none built yet, or none to build) our name goes out instead, so the room
        // still sees us and the introductions run.
        if (!PlayInfo::player || !Radio::IsConnected() || Radio::RoomId() < 0) continue;
        // With a car present, its own payloads already announce us.
        if (RadioCar::Of(*PlayInfo::player) != nullptr) continue;
        RoomPayloads::WriteMeta(Writer(), RadioMessageType::Meta, PlayInfo::player->meta);
        // Unreliable is enough, as the next round repeats the name.
        Radio::Player().SendUnreliable(Target::Other, Writer(), -1);
    }
}

engine::Task<> RadioLogic::RoomCheck() {
    for (;;) {
        // Only a nearly empty public room is worth leaving: at most two records in the player
        // list. Room 0 is not checked, since the id must be at least 1.
        if (Radio::IsConnected() && Radio::RoomId() >= 1 && !Radio::InPrivateRoom() &&
            PlayInfo::players.size() <= 2) {
            Radio::GetRooms(0, kRoomListCount, true,
                            [this](std::uint8_t count, const std::vector<std::uint8_t>& rooms) {
                                MoveToBusierRoom(count, rooms);
                            });
        }
        co_await engine::WaitRealtime(kRoomCheckInterval);
    }
}

void RadioLogic::MoveToBusierRoom(std::uint8_t count, const std::vector<std::uint8_t>& rooms) {
    // A private room is where its people chose to be (the list holds only public rooms anyway).
    if (Radio::InPrivateRoom()) return;
    const int current = Radio::RoomId();
    // The announced count is capped by the entries really received: a count of 5 with 3 entries
    // looks at rooms 0 to 2 only.
    const int n = std::min<int>(count, static_cast<int>(rooms.size()));
    for (int i = 0; i < n; ++i) {
        // The index is the room number. The first other room with enough players is taken, not the
        // fullest, and the search ends there.
        if (i == current || rooms[static_cast<std::size_t>(i)] < kBusyRoomPlayers) continue;
        engine::Log::Info("[RadioLogic] Moving from room " + std::to_string(current) +
                          " to the busier room " + std::to_string(i));
        const auto target = static_cast<std::int16_t>(i);
        // The join waits for the leave to be answered, so the two requests do not overlap. The
        // number is copied into the callback, which runs after this function has returned.
        Radio::LeaveRoom([target] { Radio::JoinRoom(target); });
        return;
    }
}

void RadioLogic::RadioOnPlayerConnected(const std::shared_ptr<NetPlayer>& netPlayer) {
    if (!netPlayer) return;
    // A repeated event for a known network player is ignored, so nobody is listed or subscribed
    // twice.
    for (const PlayerPtr& p : PlayInfo::players)
        if (p && p->net == netPlayer) return;
    PlayerPtr player;
    if (netPlayer->IsOther()) {
        player = std::make_shared<Player>();
        player->net = netPlayer;
        // The record joins the list before the router opens, so a payload handled later finds its
        // player there, and so does RadioCarSync when it looks up a car's owner.
        PlayInfo::players.push_back(player);
    } else {
        player = PlayInfo::player;
        if (!player) return;
        player->net = netPlayer;
        // The local NetPlayer carries no room-logic handler: our own echoes change nothing.
        return;
    }
    // Reached only for remote players; our own record returned above.
    router_.Open(player);
    handshake_.Meet(netPlayer->Id());
}

void RadioLogic::RadioOnPlayerDestroyed(const std::shared_ptr<NetPlayer>& netPlayer) {
    if (!netPlayer) return;
    // The subscription is closed first, even when no record matches. Our own record is never
    // removed from the list.
    router_.Close(*netPlayer);
    auto& players = PlayInfo::players;
    auto it = std::find_if(players.begin(), players.end(),
                           [&](const PlayerPtr& p) { return p && p->net == netPlayer; });
    if (it == players.end() || *it == PlayInfo::player) return;
    // This copy keeps the record alive while its car is destroyed and its list entry erased.
    PlayerPtr player = *it;
    // Handshake and pacing are kept by seat id, so both are cleared; otherwise the next player on
    // that seat would inherit them.
    handshake_.Forget(netPlayer->Id());
    pace_.Forget(netPlayer->Id());
    if (RadioCar::Of(*player) != nullptr) player->DestroyCar();
    players.erase(it);
}

// Length is counted in code points, not bytes, so a Persian letter is never cut in half. A longer
// name keeps one point less than the limit and ends in an ellipsis, which makes exactly the limit.
std::string RadioLogic::ShownName(const std::string& name) {
    std::u32string points = Dorvek::Utf8::Decode(name);
    if (points.size() <= kShownNameLength) return name;
    points.resize(kShownNameLength - 1);
    points.push_back(U'\u2026');
    return Dorvek::Utf8::Encode(points);
}

void RadioLogic::OnPlayerReceived(const PlayerPtr& player, RadioMessageType type, BufferReader& r) {
    const int index = player->net ? player->net->Id() : -1;
    switch (type) {
        case RadioMessageType::Welcome: {
            const RoomHandshake::Welcome welcome =
                handshake_.Welcomed(static_cast<std::int8_t>(index), engine::Time::RealtimeSinceStartup());
            // A paced welcome is dropped whole, leaving even the name as it was.
            if (welcome == RoomHandshake::Welcome::Paced) break;
            if (welcome == RoomHandshake::Welcome::Again) {
                engine::Log::Info("[RadioLogic] Player " + std::to_string(index) +
                                  " introduced itself again");
                // A repeated introduction starts the player afresh: the car goes, and model and
                // stats return to their defaults, so nothing from before mixes with what is sent
                // next. The name is read below in either case.
                if (RadioCar::Of(*player) != nullptr) player->DestroyCar();
                player->carModel = std::make_shared<CarModel>();
                player->stats = PlayerStats{};
            }
            player->meta.name = ShownName(RoomPayloads::ReadName(r));
            break;
        }
        case RadioMessageType::Meta:
            player->meta.name = ShownName(RoomPayloads::ReadName(r));
            break;
        case RadioMessageType::Stats:
            player->stats.ReadFromBuffer(r);
            break;
        case RadioMessageType::CarModel:
            // The model is stored first and then applied to the car.
            player->carModel->ReadFromBuffer(r);
            player->PerformModelToCar();
            break;
        case RadioMessageType::InGarage:
            // The model is read before the car is validated, so the check and the look applied
            // after it both use the one just received.
            player->carModel->ReadFromBuffer(r);
            if (player->ValidateCar(Player::InGarage)) player->PerformModelToCar();
            break;
        case RadioMessageType::InPlaying:
            // The motion is the car's: the router hands it to its synchroniser after this.
            player->ValidateCar(Player::InPlaying);
            break;
        case RadioMessageType::ChatId:
            // Pacing is counted per sender; a line over the allowance is dropped unread.
            if (pace_.Allow(index, SenderPace::Kind::ChatLine, engine::Time::RealtimeSinceStartup()))
                RadioChatLogic::ReceivedMessage(*player, r);
            break;
        case RadioMessageType::Null:
            break;
    }
}

}  // namespace game
