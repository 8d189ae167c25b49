// Script commands for sessions that check several game processes against each other.
// `room`: the realtime room and everyone in it as one JSON line on stdout:
//   {"room":2,"index":0,"connected":true,"players":[{"id":0,"name":"Me","car":1,
//    "position":[1.0,0.4,2.0],"where":"garage"}, ...]}
// "where" is "playground" for a car that drives, "garage" for a parked one, "none" without a car.
// `room-name NAME`: our display name, sent to the room. `wait-room COUNT [TIMEOUT [NAME...]]`: until
// exactly COUNT players (us included) are in the room, every other one introduced by name, and the
// given names among them.
// `chat CATEGORY ID`: a chat line, as its button sends it. `expect-chat TEXT [TIMEOUT]`: until a chat
// log shows a line containing TEXT (shaped as shown).
#include <cstdio>

#include "engine/core/Time.h"
#include "framework/localization/Extensions.h"
#include "game/online/RadioChatLogic.h"
#include "game/online/RadioLogic.h"
#include "game/online/UiChatLog.h"

#include "engine/core/Json.h"
#include "engine/scene/Node.h"
#include "framework/console/ScriptCommands.h"
#include "framework/network/NetPlayer.h"
#include "framework/network/Radio.h"
#include "game/online/RadioCar.h"
#include "game/session/PlayInfo.h"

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

// Players present with their names, us included; -1 while someone has not introduced itself.
int IntroducedPlayers() {
    int n = 0;
    for (const PlayerPtr& p : PlayInfo::players)
        if (p && (p == PlayInfo::player || !p->meta.name.empty())) ++n;
    return static_cast<int>(PlayInfo::players.size()) == n ? n : -1;
}

engine::Task<> RoomName(Dorvek::ScriptCall& call) {
    if (!PlayInfo::player) co_return call.Fail("no local player");
    PlayInfo::player->meta.name = call.Arg(0);
    RadioLogic::SendMeta();
}

bool HasNames(const Dorvek::ScriptCall& call) {
    for (std::size_t i = 2; i < call.Count(); ++i) {
        bool found = false;
        for (const PlayerPtr& p : PlayInfo::players) found = found || (p && p->meta.Name() == call.Arg(i));
        if (!found) return false;
    }
    return true;
}

engine::Task<> WaitRoom(Dorvek::ScriptCall& call) {
    auto count = call.Int(0);
    auto timeout = call.Number(1, 20.0);
    if (!count || !timeout) co_return;
    const double until = engine::Time::RealtimeSinceStartup() + *timeout;
    while (IntroducedPlayers() != *count || !HasNames(call)) {
        if (engine::Time::RealtimeSinceStartup() > until)
            co_return call.Fail("the room has " + std::to_string(PlayInfo::players.size()) +
                                " players: " + RoomJson().dump());
        co_await engine::NextFrame();
    }
}

engine::Task<> Chat(Dorvek::ScriptCall& call) {
    auto category = call.Int(0);
    auto id = call.Int(1);
    if (!category || !id) co_return;
    if (*category < 1 || *category > 255 || *id < 1 || *id > 255 ||
        !RadioChatLogic::ChatExist(static_cast<std::uint8_t>(*category), static_cast<std::uint8_t>(*id)))
        co_return call.Fail("no chat line " + call.Arg(0) + " " + call.Arg(1));
    const auto c = static_cast<std::uint8_t>(*category), i = static_cast<std::uint8_t>(*id);
    RadioChatLogic::Send(Dorvek::Network::Target::Other, c, i);
    UiChatLog::ReceivedChat(PlayInfo::player ? PlayInfo::player->meta.Name() : std::string(),
                            RadioChatLogic::GetMessage(c, i));
}

engine::Task<> ExpectChat(Dorvek::ScriptCall& call) {
    auto timeout = call.Number(1, 10.0);
    if (!timeout) co_return;
    const std::string wanted = Dorvek::Localization::Extensions::Persian(call.Arg(0));
    const double until = engine::Time::RealtimeSinceStartup() + *timeout;
    for (;;) {
        for (UiChatLog* log : UiChatLog::All())
            for (const std::string& line : log->Entries())
                if (line.find(wanted) != std::string::npos || line.find(call.Arg(0)) != std::string::npos)
                    co_return;
        if (engine::Time::RealtimeSinceStartup() > until)
            co_return call.Fail("no chat line shows " + call.Arg(0));
        co_await engine::NextFrame();
    }
}

}  // namespace

DORVEK_SCRIPT_COMMAND(RoomName, "room-name", "NAME", 1, 1, "sets our display name and sends it to the room");
DORVEK_SCRIPT_COMMAND(
    WaitRoom, "wait-room", "COUNT [TIMEOUT [NAME...]]", 1, 10,
    "waits until COUNT players, each introduced by name (these names among them), are in the room (20 s)");
DORVEK_SCRIPT_COMMAND(Chat, "chat", "CATEGORY ID", 2, 2, "sends a chat line to the room and shows it here");
DORVEK_SCRIPT_COMMAND(ExpectChat, "expect-chat", "TEXT [TIMEOUT]", 1, 2,
                      "waits until a chat log shows a line containing TEXT (10 s)");
DORVEK_SCRIPT_COMMAND(
    Room, "room", "", 0, 0,
    "prints the realtime room and its players (id, name, car, position, garage or playground) as JSON");

}  // namespace game
