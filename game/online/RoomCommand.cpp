// The `room` script command: the realtime room and everyone in it as one JSON line on stdout, for
// scripts that check several game processes against each other:
//   {"room":2,"index":0,"connected":true,"players":[{"id":0,"name":"Me","car":1,
//    "position":[1.0,0.4,2.0],"where":"garage"}, ...]}
// "where" is "playground" for a car that drives, "garage" for a parked one, "none" without a car.
#include <cstdio>

#include "engine/core/Json.h"
#include "engine/scene/Node.h"
#include "framework/console/ScriptCommands.h"
#include "framework/network/NetPlayer.h"
#include "framework/network/Radio.h"
#include "game/gameplay/PlayInfo.h"
#include "game/online/RadioCar.h"

namespace game {

namespace {

engine::Json RoomJson() {
    using Dorvek::Network::Radio;
    engine::Json room;
    room["room"] = Radio::RoomId();
    room["index"] = Radio::PlayerId();
    room["connected"] = Radio::IsConnected();
    engine::Json players = engine::Json::array();
    for (const PlayerPtr& p : PlayInfo::players) {
        if (!p) continue;
        engine::Json entry;
        entry["id"] = p->net ? p->net->Id() : -1;
        entry["name"] = p->meta.Name();
        entry["car"] = p->carModel ? p->carModel->id : -1;
        RadioCar* car = RadioCar::Of(*p);
        if (car != nullptr) {
            const glm::vec3 at = car->GetNode().GetTransform().Position();
            entry["position"] = {at.x, at.y, at.z};
            engine::ICarController* controller = car->Controller();
            entry["where"] = controller != nullptr && controller->CanControl() ? "playground" : "garage";
        } else {
            entry["position"] = nullptr;
            entry["where"] = "none";
        }
        players.push_back(entry);
    }
    room["players"] = players;
    return room;
}

engine::Task<> Room(Dorvek::ScriptCall& call) {
    const std::string line = RoomJson().dump();
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
    co_return;
}

}  // namespace

DORVEK_SCRIPT_COMMAND(
    Room, "room", "", 0, 0,
    "prints the realtime room and its players (id, name, car, position, garage or playground) as JSON");

}  // namespace game
