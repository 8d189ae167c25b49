/*
 * Runs the introductions seat by seat. Each message is built in the one writer_ and handed to the
 * side before the next is built, so the side must be done with it when SendReliable returns. The
 * welcomed_ flags and pace_ remember a seat until Forget clears both.
 */
#include "game/online/RoomHandshake.h"

#include "game/online/RoomPayloads.h"
#include "game/records/PlayerStats.h"
#include "game/session/PlayerMeta.h"

namespace game {

namespace {

bool InRoom(int seat) {
    return seat >= 0 && seat < dorvek::protocol::kMaxPlayersPerRoom;
}

}  // namespace

void RoomHandshake::Send(std::int8_t seat) {
    side_.SendReliable(seat, writer_);
}

void RoomHandshake::Meet(std::int8_t seat) {
    const PlayerMeta* us = side_.OurMeta();
    if (!InRoom(seat) || us == nullptr) return;
    RoomPayloads::WriteMeta(writer_, RadioMessageType::Welcome, *us);
    Send(seat);
}

RoomHandshake::Welcome RoomHandshake::Welcomed(std::int8_t seat, double now) {
    // The seat test comes first, so a bad seat never reaches pace_ or indexes welcomed_. A refused
    // Welcome leaves the flag as it was.
    if (!InRoom(seat) || !pace_.Allow(seat, SenderPace::Kind::Introduction, now)) return Welcome::Paced;
    bool& welcomed = welcomed_[static_cast<std::size_t>(seat)];
    const Welcome answer = welcomed ? Welcome::Again : Welcome::First;
    welcomed = true;
    // Runs before the replies, and even while OurMeta is null and nothing is sent.
    if (answer == Welcome::Again) side_.ForgetSender(seat);
    if (const PlayerMeta* us = side_.OurMeta()) {
        RoomPayloads::WriteMeta(writer_, RadioMessageType::Meta, *us);
        Send(seat);
        RoomPayloads::WriteStats(writer_, side_.OurStats());
        Send(seat);
        RoomPayloads::WriteChat(writer_, kGreetingCategory, kGreetingId);
        Send(seat);
    }
    return answer;
}

void RoomHandshake::Forget(int seat) {
    if (!InRoom(seat)) return;
    welcomed_[static_cast<std::size_t>(seat)] = false;
    pace_.Forget(seat);
}

void RoomHandshake::ForgetAll() {
    for (int seat = 0; seat < kSeats; ++seat) Forget(seat);
}

}  // namespace game
