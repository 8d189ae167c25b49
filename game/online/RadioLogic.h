#pragma once
// RadioLogic: the game's side of the realtime link. One persistent object for the life of the game.
// It connects the realtime facade once start-up loading has finished, keeps the client in a room
// (any room the server picks; a busier one when its room is nearly empty, never out of a private
// room its people chose, see PrivateRoom), turns the facade's players
// into the game's Player records in PlayInfo::players, introduces the local player to every newcomer
// and answers their introductions (RoomHandshake, which the bots run too), and dispatches every
// in-room payload by its first byte once the room's one subscriber (RoomPayloadRouter) has checked
// it: a payload that fails is dropped with a log line. Each seat's chat lines and introductions are
// paced (SenderPace), and peers' names are shown shortened.
// It also gives every car the session builds its realtime behaviour (RadioCar_Mine on ours,
// RadioCar_Other and a name plate on the others').

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Task.h"
#include "framework/Base.h"
#include "framework/network/NetworkTypes.h"
#include "game/online/RadioCarSync.h"
#include "game/online/RadioMessageType.h"
#include "game/online/RoomHandshake.h"
#include "game/online/RoomPayloadRouter.h"
#include "game/online/SenderPace.h"
#include "game/session/Player.h"

namespace Dorvek::Network {
class NetPlayer;
class BufferReader;
class BufferWriter;
}  // namespace Dorvek::Network

namespace game {

class PlaySession;

class RadioLogic : public Dorvek::Base, private RoomHandshake::Side {
  public:
    static constexpr double kJoinInterval = 3.0;
    static constexpr double kRoomCheckInterval = 15.0;
    static constexpr int kBusyRoomPlayers = 5;
    static constexpr int kRoomListCount = 50;
    static constexpr double kBeaconInterval = 2.0;

    RadioLogic();

    // Our meta data (after a rename) and our statistics, to every other player.
    static void SendMeta();
    static void SendStats();

    // The live instance, or null.
    static RadioLogic* Instance();
    // Dropped payloads so far (for tests and the room command).
    static int DroppedPayloads();
    // The Player record of a realtime index, or null.
    static PlayerPtr FindPlayer(int index);
    // A peer's name as shown (name plates, chat lines, the ranking): at most kShownNameLength code
    // points, a longer one cut with an ellipsis, so no name stretches a line across the screen.
    static constexpr std::size_t kShownNameLength = 16;
    static std::string ShownName(const std::string& name);

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

  private:
    static void SendMeta(Dorvek::Network::Target target, std::int8_t targetId);
    static void SendStats(Dorvek::Network::Target target, std::int8_t targetId);
    static void SendReliable(Dorvek::Network::Target target, const Dorvek::Network::BufferWriter& w,
                             std::int8_t targetId);

    void RadioOnPlayerConnected(const std::shared_ptr<Dorvek::Network::NetPlayer>& netPlayer);
    void RadioOnPlayerDestroyed(const std::shared_ptr<Dorvek::Network::NetPlayer>& netPlayer);
    // A payload the router has checked; `body` stands after the type byte.
    void OnPlayerReceived(const PlayerPtr& player, RadioMessageType type,
                          Dorvek::Network::BufferReader& body);
    void Connect();
    engine::Task<> StayInRoom();
    engine::Task<> RoomCheck();
    engine::Task<> Beacon();
    void MoveToBusierRoom(std::uint8_t count, const std::vector<std::uint8_t>& rooms);

    // RoomHandshake::Side: the facade's link, and the local player as we introduce it.
    void SendReliable(std::int8_t seat, const Dorvek::Network::BufferWriter& payload) override;
    void ForgetSender(int seat) override;
    const PlayerMeta* OurMeta() const override;
    const PlayerStats& OurStats() const override;

    // The one subscriber of each remote player's payloads; each subscription ends with its player.
    RoomPayloadRouter router_;
    RoomHandshake handshake_{*this};
    // The chat lines each seat may make us show (a hostile peer's floods end there).
    SenderPace pace_;
    // Plugged into the play session while this object lives.
    RadioCarSync carSync_;
    PlaySession* pluggedInto_ = nullptr;
};

}  // namespace game
