#pragma once
// Radio: the static facade through which the game uses the realtime link. Owns the one Messenger and
// the table of the room's players; keeps the session alive (logs in, pings once a second, logs in
// again after Expired and repeats the interrupted room request), judges whether the link is alive,
// marks players inactive and removes them after time-outs on game time, and raises events.
// A "Radio" scene object (kept across scene loads) exists while connected: its per-frame update
// drains the socket and its per-second routine does the housekeeping. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/scene/Component.h"
#include "framework/network/BufferWriter.h"
#include "framework/network/Messenger.h"
#include "framework/network/NetPlayer.h"
#include "framework/network/NetworkTypes.h"

namespace Dorvek::Network {

class Radio : public engine::Component {
  public:
    static constexpr int maxPlayers = 16;
    // Settings-store keys of the checksum constants shared with the server (development defaults).
    static constexpr const char* kChecksumMultiplierKey = "Radio.ChecksumMultiplier";
    static constexpr const char* kChecksumAddendKey = "Radio.ChecksumAddend";

    using RoomsCallback = std::function<void(std::uint8_t count, const std::vector<std::uint8_t>& rooms)>;
    using JoinCallback = std::function<void(std::int16_t roomId, std::int8_t playerId)>;
    using LeaveCallback = std::function<void()>;

    // `serverAddress` is "a.b.c.d:port" (an IPv4 literal, no name lookup); `deviceId` 32 bytes.
    // Does nothing while connected. A bad address leaves the link unstarted (logged).
    static void Connect(const std::string& serverAddress, std::span<const std::uint8_t> deviceId);
    // Ends the link: logs out, forgets the session, removes every player (OnPlayerDestroyed each).
    static void Disconnect();

    static void GetRooms(std::int16_t startRoomIndex, std::uint8_t count, bool excludeFullRooms,
                         RoomsCallback callback = nullptr);
    // Does nothing while in a room.
    static void JoinRoom(std::int16_t roomIndex, JoinCallback callback = nullptr);
    static void LeaveRoom(LeaveCallback callback = nullptr);
    // Private rooms. Making one (for `bots` bots) or entering one by its code moves the seat there,
    // from any room; `done` hears NoError or the server's refusal (Invalid: no room has that code,
    // IsFull, TooMany). The code of the private room we sit in stays known until we sit elsewhere.
    using PrivateCallback = std::function<void(Error)>;
    static void ReservePrivateRoom(std::uint8_t bots, PrivateCallback done = nullptr);
    static void JoinPrivateRoom(const dorvek::protocol::PrivateCode& code, PrivateCallback done = nullptr);
    // The code of the private room we sit in, or empty in a public room (or none).
    static std::string PrivateRoomCode();
    static bool InPrivateRoom() { return !PrivateRoomCode().empty(); }
    // The first Length() bytes of `data` (at most 235); dropped while not IsConnected.
    static void SendUnreliable(Target target, const BufferWriter& data, std::int8_t otherId = -1);
    // One reliable message per addressed player: All includes the local player's own index.
    static void SendReliable(Target target, const BufferWriter& data, std::int8_t otherId = -1);

    static NetPlayer& Player();
    // The same player as shared ownership, for records that keep it (the game's local player).
    static std::shared_ptr<NetPlayer> PlayerShared();
    // The table entry for `index` (0..15), or nullptr.
    static std::shared_ptr<NetPlayer> GetPlayer(int index);
    static std::uint32_t Token();
    static std::int16_t RoomId();
    static std::int8_t PlayerId();
    static bool IsMaster();
    // The server clock of the last ping reply, in seconds since the Unix epoch.
    static std::int64_t ServerTime();
    // A token is held and a login or ping reply arrived less than 5 s of real time ago.
    static bool IsConnected();
    // Last measured round trip in milliseconds.
    static std::int64_t Ping();
    static float PlayerActiveTimeout();
    static void SetPlayerActiveTimeout(float seconds);
    static float PlayerDestoryTimeout();
    static void SetPlayerDestoryTimeout(float seconds);

    static engine::Event<Error> OnError;
    static engine::Event<const std::shared_ptr<NetPlayer>&> OnPlayerConnected;
    static engine::Event<const std::shared_ptr<NetPlayer>&> OnPlayerDestroyed;

    static Internal::Messenger& GetMessenger();
    // Disconnects and starts over with fresh state; `socket` replaces the real UDP socket (tests).
    static void ResetForTests(std::unique_ptr<Internal::Socket> socket = nullptr);

    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

  private:
    static void Login(std::function<void()> onSuccess);
    static void Shutdown();
    static void SendPing();
    static bool ErrorExist(Error error, std::function<void()> onExpiredAndLoggedin);
    static void OnReceivedMessage(Error error, std::int8_t senderId, BufferReader& buffer,
                                  std::uint8_t dataSize);
    static std::shared_ptr<NetPlayer> AddPlayer(std::int8_t id);
    // Seated in another room by a private-room request: everyone of the old room is gone for us.
    static void EnterPrivateRoom(std::int8_t playerId, const std::string& code);
    static void RemovePlayer(int index);
    engine::Task<> PerSecond();

    static inline Radio* instance_ = nullptr;
};

}  // namespace Dorvek::Network
