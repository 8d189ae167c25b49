#pragma once
// The introductions every client of a room runs, written once for the game's room logic and for each
// bot: our Welcome (our name) to a seat when we first hear from it, and to each Welcome we get our
// Meta, our Stats and the greeting chat line (category 0, id 0), each reliable to that seat, in that
// order. A second Welcome from a seat means a new session sits there (its player restarted, or
// someone else took the seat before the old one timed out): it is answered again and the seat's
// reliable numbering starts over; the caller drops what it knew of the old session. Each seat's
// introductions are paced (SenderPace): past its budget a Welcome is neither answered nor taken, so
// a peer that introduces itself sixty times a second gets two answers, not sixty.

#include <array>
#include <cstdint>

#include "framework/network/BufferWriter.h"
#include "game/online/SenderPace.h"
#include "server/common/Protocol.h"

namespace game {

class PlayerMeta;
class PlayerStats;

class RoomHandshake {
  public:
    static constexpr std::uint8_t kGreetingCategory = 0;
    static constexpr std::uint8_t kGreetingId = 0;

    // What the handshake needs from the client it runs in: the link to the seats and who we are.
    class Side {
      public:
        virtual void SendReliable(std::int8_t seat, const Dorvek::Network::BufferWriter& payload) = 0;
        // The seat has someone new on it: what we heard from the old session says nothing of theirs.
        virtual void ForgetSender(int seat) = 0;
        // Us as we introduce ourselves; null while there is nobody to introduce (nothing is sent).
        virtual const PlayerMeta* OurMeta() const = 0;
        virtual const PlayerStats& OurStats() const = 0;

      protected:
        ~Side() = default;
    };

    enum class Welcome {
        Paced,  // past the seat's budget: not answered, not taken
        First,  // the seat's first introduction
        Again,  // a new session on a seat that had introduced itself
    };

    explicit RoomHandshake(Side& side) : side_(side) {}

    // A seat we had not heard from: our Welcome to it.
    void Meet(std::int8_t seat);
    // Their Welcome, at `now` (seconds on any monotonic clock): answered unless paced.
    Welcome Welcomed(std::int8_t seat, double now);
    // The seat is empty again (its player left, or we left the room).
    void Forget(int seat);
    void ForgetAll();

  private:
    static constexpr int kSeats = dorvek::protocol::kMaxPlayersPerRoom;

    void Send(std::int8_t seat);

    Side& side_;
    std::array<bool, kSeats> welcomed_{};
    SenderPace pace_;
    Dorvek::Network::BufferWriter writer_{256};
};

}  // namespace game
