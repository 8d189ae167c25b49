#pragma once
// The private rooms' side of the room table: which of the rooms past the public ones are open, under
// which code, for how many bots, made by which host; and the budgets that keep codes from being
// guessed and rooms from being hoarded. Core seats and unseats; this keeps the codes.
//
// A room is open from Reserve until its last invited human (its creator or anyone who came by its
// code) leaves: then its code stops working at once. A closed room is made again only once every seat
// is empty, so the bots still in it leave a room nobody can enter.
//
// Guessing: 31^6 = 887 503 681 codes, at most Count() of them live. Every code attempt is charged to
// its host, its /24 block and the whole server (docs/protocol.md has the arithmetic). No allocation
// per datagram: the code map grows only when a room is made.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "server/common/PrivateCode.h"
#include "server/realtime/Address.h"
#include "server/realtime/Config.h"
#include "server/realtime/RateLimiter.h"

namespace dorvek::realtime {

class PrivateRooms {
  public:
    // Rooms first .. first + count - 1 of the table are the private ones.
    PrivateRooms(const Config& config, int first);

    int First() const { return first_; }
    int Count() const { return static_cast<int>(rooms_.size()); }
    bool IsPrivate(int room) const { return room >= first_ && room < first_ + Count(); }
    bool IsOpen(int room) const { return IsPrivate(room) && At(room).open; }
    // Bots the creator of an open room asked for (0 for any other room).
    int BotsWanted(int room) const { return IsOpen(room) ? At(room).bots : 0; }
    // The session that made the room (-1 for a closed one): its repeated Reserve gets the room back.
    std::int16_t Creator(int room) const { return IsOpen(room) ? At(room).creator : -1; }
    const protocol::PrivateCode& Code(int room) const { return At(room).code; }
    int OpenRooms() const { return open_; }

    // Within the creating host's budgets: rooms made per second and rooms open at once.
    bool AllowReserve(const Address& from, double now);
    // Within the guessing budgets of the host, its block and the server. Charged once per attempt.
    bool AllowGuess(const Address& from, double now);
    // Opens `room` (private, closed and empty) for `creator` with a fresh code drawn from `random`.
    template <typename ByteSource>
    const protocol::PrivateCode& Open(int room, std::int16_t creator, const Address& from, int bots,
                                      ByteSource&& random) {
        protocol::PrivateCode code;
        do code = protocol::DrawPrivateCode(random);
        while (byCode_.count(Key(code)) != 0);
        Entry& e = At(room);
        e = Entry{true, static_cast<std::uint8_t>(bots), creator, from.ip, code};
        byCode_.emplace(Key(code), room);
        ++perHost_[from.ip];
        ++open_;
        return e.code;
    }
    // The open room `code` names, or -1.
    int Find(const protocol::PrivateCode& code) const;
    // The code stops working and the creator's host may make another.
    void Close(int room);

  private:
    struct Entry {
        bool open = false;
        std::uint8_t bots = 0;
        std::int16_t creator = -1;
        std::uint32_t host = 0;
        protocol::PrivateCode code{};
    };
    static std::uint64_t Key(const protocol::PrivateCode& code);
    Entry& At(int room) { return rooms_[static_cast<std::size_t>(room - first_)]; }
    const Entry& At(int room) const { return rooms_[static_cast<std::size_t>(room - first_)]; }

    int first_;
    int perHostLimit_;
    std::vector<Entry> rooms_;
    std::unordered_map<std::uint64_t, int> byCode_;
    std::unordered_map<std::uint32_t, int> perHost_;
    RateLimiter hostReserves_;
    RateLimiter hostGuesses_;
    RateLimiter blockGuesses_;
    RateLimiter allGuesses_;
    int open_ = 0;
};

}  // namespace dorvek::realtime
