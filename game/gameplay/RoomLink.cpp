#include "game/gameplay/RoomLink.h"

#include <chrono>

namespace game {
namespace {
std::int64_t DeviceSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

std::function<int()> RoomLink::playerId = [] { return -1; };
std::function<int()> RoomLink::roomId = [] { return -1; };
std::function<std::int64_t()> RoomLink::serverSeconds = DeviceSeconds;
std::function<void(const Dorvek::Network::BufferWriter&)> RoomLink::sendToOthers = [](const auto&) {};

void RoomLink::ResetForTests() {
    playerId = [] { return -1; };
    roomId = [] { return -1; };
    serverSeconds = DeviceSeconds;
    sendToOthers = [](const auto&) {};
}

}  // namespace game
