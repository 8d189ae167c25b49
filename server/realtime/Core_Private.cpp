// Core's private rooms: making one, entering one by its code, the bot seats its creator offered,
// closing it when its people have gone, and the listing the bot host reads.
#include <sys/random.h>

#include <cstring>

#include "server/realtime/Core.h"

namespace dorvek::realtime {

using protocol::Error;
using protocol::MessageType;

namespace {
// As Core::Send (whose template lives with the other handlers): one answer, on any sender.
template <typename Message>
void Put(Outgoing* o, const Message& message, std::uint64_t& counter) {
    // A null entry means there is no room in the Outbox: the answer is dropped and the counter
    // stays put, but the work already done for the request stands. A client that repeats its
    // Reserve or code is then answered from the seat it holds.
    if (o == nullptr) return;
    o->size = static_cast<std::uint16_t>(protocol::Encode(message, o->bytes));
    o->lane = 0;
    ++counter;
}
}  // namespace

// Bots are told apart only by invited being false. With 2 bots wanted and 1 uninvited session
// seated, 1 < 2 admits another; the next finds 2 < 2 and is refused. Offered seats are not held
// back, so invited players may fill the room first, hence the second test.
bool Core::AdmitsBotSeat(int room) const {
    if (!private_.IsOpen(room)) return false;
    const Room& r = rooms_[static_cast<std::size_t>(room)];
    int botSeats = 0;
    for (const std::int16_t id : r.seats)
        if (id >= 0 && !sessions_[static_cast<std::size_t>(id)].invited) ++botSeats;
    return botSeats < private_.BotsWanted(room) && r.players < protocol::kMaxPlayersPerRoom;
}

void Core::SeatInvited(std::int16_t id, int room, const char* event) {
    Session& s = sessions_[static_cast<std::size_t>(id)];
    if (s.room >= 0) {
        // Counted and logged before Unseat, while the session still holds its old room and index.
        ++counters_.leaves;
        Log("leave " + Describe(id));
        Unseat(id);
    }
    Seat(id, room);
    s.invited = true;
    ++counters_.joins;
    Log(std::string(event) + " " + Describe(id));
}

void Core::ClosePrivateIfDeserted(int room) {
    if (!private_.IsOpen(room)) return;
    for (const std::int16_t id : rooms_[static_cast<std::size_t>(room)].seats)
        if (id >= 0 && sessions_[static_cast<std::size_t>(id)].invited) return;
    // Uninvited sessions may still be sitting here; closing does not unseat them.
    private_.Close(room);
    ++counters_.privateClosed;
    Log("private_closed room=" + std::to_string(room));
}

void Core::HandleReserve(std::int16_t id, std::uint8_t bots, const Address& from, Outbox& out) {
    Session& s = sessions_[static_cast<std::size_t>(id)];
    // The creator takes one seat, so at most kMaxPlayersPerRoom - 1 can be offered.
    if (bots >= protocol::kMaxPlayersPerRoom) {
        Reply(out, from, MessageType::Reserve, Error::Invalid);
        return;
    }
    // A repeated Reserve (its reply was lost) gets the room it made, not a second one.
    if (!(s.room >= 0 && private_.Creator(s.room) == id)) {
        if (!private_.AllowReserve(from, now_)) {
            ++counters_.codeLimited;
            Reply(out, from, MessageType::Reserve, Error::TooMany);
            return;
        }
        int room = -1;
        // Takes the lowest room that is both closed and empty. Closed alone is not enough, since
        // bots can remain after the last invited player has left, and they would end up inside the
        // new creator's room.
        for (int r = private_.First(); r < private_.First() + private_.Count() && room < 0; ++r)
            if (!private_.IsOpen(r) && rooms_[static_cast<std::size_t>(r)].players == 0) room = r;
        if (room < 0) {
            Reply(out, from, MessageType::Reserve, Error::IsFull);
            return;
        }
        // The code is what keeps strangers out, so it comes from the system's random source.
        std::uint8_t pool[32];
        std::size_t left = 0;
        // Hands out the pool from its end, one byte per call, and refills it after 32, so no byte
        // is used twice. GRND_NONBLOCK keeps the one thread that owns Core from stalling; on a
        // short or failed read the pool is filled from eight 4-byte tokens instead.
        auto random = [&]() -> std::uint8_t {
            if (left == 0) {
                if (::getrandom(pool, sizeof pool, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof pool))
                    for (std::size_t i = 0; i < sizeof pool; i += 4) {
                        const std::uint32_t t = NewToken();
                        std::memcpy(pool + i, &t, 4);
                    }
                left = sizeof pool;
            }
            return pool[--left];
        };
        private_.Open(room, id, from, bots, random);
        ++counters_.reserves;
        SeatInvited(id, room, "reserve");
        Log("private_open room=" + std::to_string(room) + " bots=" + std::to_string(bots));
    }
    // New and repeated requests meet here. s refers to the live session, so it already shows the
    // seat SeatInvited gave it. A repeat's bots value is ignored: the room keeps its first one.
    protocol::ReserveReply reply;
    reply.room = s.room;
    reply.index = s.index;
    reply.flag = FlagOf(s);
    reply.code = private_.Code(s.room);
    Put(Begin(out, from), reply, counters_.replies);
}

void Core::HandleJoinCode(std::int16_t id, const protocol::PrivateCode& code, const Address& from,
                          Outbox& out) {
    Session& s = sessions_[static_cast<std::size_t>(id)];
    // A repeat from someone already inside costs no guess.
    const bool inside = s.room >= 0 && private_.IsOpen(s.room) && private_.Code(s.room) == code;
    if (!inside) {
        if (!private_.AllowGuess(from, now_)) {
            ++counters_.codeLimited;
            Reply(out, from, MessageType::JoinCode, Error::TooMany);
            return;
        }
        // A code of the wrong form skips the lookup but is counted and answered just like one that
        // names no room.
        const int room = protocol::IsPrivateCode(code) ? private_.Find(code) : -1;
        if (room < 0) {
            ++counters_.codeMisses;
            Reply(out, from, MessageType::JoinCode, Error::Invalid);
            return;
        }
        // Tested before SeatInvited, which gives up the current seat first: a player refused here
        // stays where it was.
        if (rooms_[static_cast<std::size_t>(room)].players >= protocol::kMaxPlayersPerRoom) {
            Reply(out, from, MessageType::JoinCode, Error::IsFull);
            return;
        }
        ++counters_.codeJoins;
        SeatInvited(id, room, "join_code");
    }
    protocol::JoinCodeReply reply;
    reply.room = s.room;
    reply.index = s.index;
    reply.flag = FlagOf(s);
    Put(Begin(out, from), reply, counters_.replies);
}

void Core::HandlePrivateRooms(std::int16_t id, Outbox& out) {
    protocol::PrivateRoomsReply reply;
    reply.first = static_cast<std::int16_t>(private_.First());
    reply.count = static_cast<std::uint8_t>(private_.Count());
    for (int i = 0; i < private_.Count(); ++i) {
        const int room = private_.First() + i;
        // Entries are offsets from first: if first is 8, entry 2 describes room 10. The player
        // count includes seated bots, while bots is the number wanted, not the number still
        // missing.
        reply.players[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(rooms_[static_cast<std::size_t>(room)].players);
        reply.bots[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(private_.BotsWanted(room));
    }
    Put(Begin(out, sessions_[static_cast<std::size_t>(id)].address), reply, counters_.replies);
}

}  // namespace dorvek::realtime
