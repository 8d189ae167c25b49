/*
 * Binds RoomLink's replaceable functions to defaults that ask the Radio facade and TimeManager
 * anew on each call. The members are static, so assigning one changes it for the whole program
 * until ResetForTests binds the defaults again.
 */
#include "game/gameplay/RoomLink.h"

#include "framework/network/Radio.h"
#include "game/account/TimeManager.h"

namespace game {
namespace {
int PlayerId() {
    return Dorvek::Network::Radio::PlayerId();
}
int RoomId() {
    return Dorvek::Network::Radio::RoomId();
}
std::int64_t ServerSeconds() {
    return TimeManager::ServerSeconds();
}
void SendToOthers(const Dorvek::Network::BufferWriter& message) {
    Dorvek::Network::Radio::SendUnreliable(Dorvek::Network::Target::Other, message);
}
}  // namespace

std::function<int()> RoomLink::playerId = PlayerId;
std::function<int()> RoomLink::roomId = RoomId;
std::function<std::int64_t()> RoomLink::serverSeconds = ServerSeconds;
std::function<void(const Dorvek::Network::BufferWriter&)> RoomLink::sendToOthers = SendToOthers;

// Every member has to be listed here: one left out would carry a test's replacement into the next
// test.
void RoomLink::ResetForTests() {
    playerId = PlayerId;
    roomId = RoomId;
    serverSeconds = ServerSeconds;
    sendToOthers = SendToOthers;
}

}  // namespace game
