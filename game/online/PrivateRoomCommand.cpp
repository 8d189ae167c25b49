// Script commands for private rooms, for sessions that check several game processes together.
// `private create BOTS`: makes a private room for BOTS bots once we sit in a room, and prints
//   {"private":"CODE","room":R} on stdout.
// `private join CODE [RESULT]`: enters the room CODE names; fails unless the answer is RESULT (ok,
//   wrong, full, too-many, length, character, offline; ok by default). Prints
//   {"private_join":RESULT,"room":R}.
// `private leave`: back to a public room, waiting until we sit in one.
// `private open`: opens the private rooms' popup (as the games screen's button does).
#include <cstdio>

#include "engine/core/Json.h"
#include "engine/core/Time.h"
#include "framework/GameManager.h"
#include "framework/console/ScriptCommands.h"
#include "framework/network/Radio.h"
#include "game/online/Popup_PrivateRoom.h"
#include "game/online/PrivateRoom.h"

namespace game {

namespace {

using Dorvek::Network::Radio;
constexpr double kAnswerSeconds = 15.0;

const char* ResultName(PrivateRoom::Result r) {
    switch (r) {
        case PrivateRoom::Result::Ok:
            return "ok";
        case PrivateRoom::Result::Offline:
            return "offline";
        case PrivateRoom::Result::Length:
            return "length";
        case PrivateRoom::Result::Character:
            return "character";
        case PrivateRoom::Result::NoSuchRoom:
            return "wrong";
        case PrivateRoom::Result::Full:
            return "full";
        case PrivateRoom::Result::NoFreeRoom:
            return "no-room";
        case PrivateRoom::Result::TooMany:
            return "too-many";
        case PrivateRoom::Result::Failed:
            break;
    }
    return "failed";
}

void Print(const engine::Json& line) {
    std::fputs((line.dump() + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Until we sit in a room (the server seats us shortly after the login), or the time is up.
engine::Task<bool> Seated(double until) {
    while (!(Radio::IsConnected() && Radio::RoomId() >= 0)) {
        if (engine::Time::RealtimeSinceStartup() > until) co_return false;
        co_await engine::NextFrame();
    }
    co_return true;
}

// Runs `start` (which reports through the Done it is given) and waits for its answer.
template <typename Start>
engine::Task<std::optional<PrivateRoom::Result>> Answer(Start start, double until) {
    auto result = std::make_shared<std::optional<PrivateRoom::Result>>();
    start([result](PrivateRoom::Result r) { *result = r; });
    while (!*result && engine::Time::RealtimeSinceStartup() < until) co_await engine::NextFrame();
    co_return *result;
}

engine::Task<> Private(Dorvek::ScriptCall& call) {
    const std::string what = call.Arg(0);
    const double until = engine::Time::RealtimeSinceStartup() + kAnswerSeconds;
    if (what == "open") {
        if (Dorvek::GameManager::OpenPopup<Popup_PrivateRoom>() == nullptr)
            call.Fail("no private room popup");
        co_return;
    }
    if (what == "leave") {
        PrivateRoom::Leave();
        while (Radio::InPrivateRoom() || Radio::RoomId() < 0) {
            if (engine::Time::RealtimeSinceStartup() > until + 10.0)
                co_return call.Fail("still not in a public room");
            co_await engine::NextFrame();
        }
        co_return;
    }
    if (!co_await Seated(until + 30.0)) co_return call.Fail("not seated in any room");
    if (what == "create") {
        auto bots = call.Int(1, 0);
        if (!bots) co_return;
        const int n = *bots;
        auto r =
            co_await Answer([n](PrivateRoom::Done done) { PrivateRoom::Create(n, std::move(done)); }, until);
        if (!r || *r != PrivateRoom::Result::Ok)
            co_return call.Fail(std::string("no private room: ") + (r ? ResultName(*r) : "no answer"));
        Print({{"private", PrivateRoom::Code()}, {"room", Radio::RoomId()}});
        co_return;
    }
    if (what == "join") {
        const std::string code = call.Arg(1);
        const std::string wanted = call.Count() > 2 ? call.Arg(2) : "ok";
        auto r = co_await Answer([code](PrivateRoom::Done done) { PrivateRoom::Join(code, std::move(done)); },
                                 until);
        const std::string got = r ? ResultName(*r) : "no answer";
        Print({{"private_join", got}, {"room", Radio::RoomId()}});
        if (got != wanted) call.Fail("joining by code answered " + got + ", not " + wanted);
        co_return;
    }
    call.Fail("private create BOTS | join CODE [RESULT] | leave | open");
}

}  // namespace

DORVEK_SCRIPT_COMMAND(Private, "private", "create BOTS | join CODE [RESULT] | leave | open", 1, 3,
                      "makes, enters (by code) or leaves a private room, or opens its popup");

}  // namespace game
