// The realtime server's private rooms: a code that seats friends and nobody else, bot seats only as
// many as the creator asked for, closing when the last invited player leaves (the code then fails),
// rooms per host limited, and code guesses held to their budgets.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "server/common/Messages.h"
#include "server/realtime/Core.h"

using namespace dorvek::realtime;
namespace protocol = dorvek::protocol;
using protocol::Error;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct Player {
    Address address;
    std::uint8_t tag = 0;
    std::uint32_t token = 0;
    std::int16_t id = -1, room = -1;
    std::int8_t index = -1;
    protocol::ClientHeader Header() const { return {token, id, room, index}; }
};

class PrivateRoomsTest : public ::testing::Test {
  protected:
    static constexpr int kPublic = 4;
    PrivateRoomsTest() : core(MakeConfig()), out(256) { core.SetClock(100.0, 1767225600); }
    static Config MakeConfig() {
        Config c;
        c.rooms = kPublic;
        c.privateRooms = 3;
        c.maxSessions = 256;
        return c;
    }
    template <typename M>
    Bytes Handle(const Player& from, const M& m) {
        std::uint8_t b[protocol::kMaxDatagramSize];
        const int n = protocol::Encode(m, b);
        out.Clear();
        core.Handle(b, n, from.address, out);
        if (out.Count() != 1) return {};
        return Bytes(out[0].bytes.begin(), out[0].bytes.begin() + out[0].size);
    }
    Player NewPlayer(int n, std::uint32_t ip = 0x0A000001u) {
        Player p;
        p.address = {ip, static_cast<std::uint16_t>(40000 + n)};
        protocol::LoginRequest login;
        login.device.fill(static_cast<std::uint8_t>(n));
        login.device[1] = static_cast<std::uint8_t>(ip);
        protocol::LoginReply reply;
        const Bytes r = Handle(p, protocol::Seal(login, protocol::kDevelopmentChecksumKey));
        EXPECT_TRUE(protocol::Decode(r, reply));
        p.token = reply.token;
        p.id = reply.id;
        return p;
    }
    // The answer's error, and the seat taken on success.
    Error Seated(Player& p, const Bytes& r) {
        protocol::ServerHeader h;
        if (!protocol::Decode(r, h)) return Error::Invalid;
        if (h.IsError()) return h.GetError();
        protocol::JoinReply join;
        protocol::JoinCodeReply byCode;
        protocol::ReserveReply reserve;
        if (protocol::Decode(r, join)) p.room = join.room, p.index = join.index;
        if (protocol::Decode(r, byCode)) p.room = byCode.room, p.index = byCode.index;
        if (protocol::Decode(r, reserve))
            p.room = reserve.room, p.index = reserve.index, lastCode = reserve.code;
        return Error::NoError;
    }
    Error Join(Player& p, std::int16_t room) {
        return Seated(p, Handle(p, protocol::JoinRequest{p.token, p.id, room}));
    }
    Error Reserve(Player& p, int bots) {
        return Seated(p, Handle(p, protocol::ReserveRequest{p.token, p.id, static_cast<std::uint8_t>(bots)}));
    }
    Error JoinCode(Player& p, const protocol::PrivateCode& code) {
        return Seated(p, Handle(p, protocol::JoinCodeRequest{p.token, p.id, code}));
    }
    void Leave(Player& p) {
        Handle(p, protocol::LeaveRequest{p.Header()});
        p.room = -1;
        p.index = -1;
    }
    std::vector<std::uint8_t> PublicList(const Player& p) {
        protocol::RoomsReply r;
        EXPECT_TRUE(protocol::Decode(Handle(p, protocol::RoomsRequest{p.token, p.id, false, 0, 255}), r));
        return {r.players.begin(), r.players.begin() + r.count};
    }
    protocol::PrivateRoomsReply PrivateList(const Player& p) {
        protocol::PrivateRoomsReply r;
        EXPECT_TRUE(protocol::Decode(Handle(p, protocol::PrivateRoomsRequest{p.token, p.id}), r));
        return r;
    }

    Core core;
    Outbox out;
    protocol::PrivateCode lastCode{};
};

}  // namespace

TEST_F(PrivateRoomsTest, TheCodeSeatsFriendsAndNoStrangerLandsThere) {
    Player ava = NewPlayer(1), ben = NewPlayer(2, 0x0B000001u), cy = NewPlayer(3, 0x0C000001u);
    ASSERT_EQ(Join(ava, -1), Error::NoError);
    ASSERT_EQ(Reserve(ava, 0), Error::NoError);
    const protocol::PrivateCode code = lastCode;
    EXPECT_TRUE(protocol::IsPrivateCode(code));
    EXPECT_GE(ava.room, kPublic);
    EXPECT_EQ(ava.index, 0);
    EXPECT_EQ(core.RoomPlayers(0), 0) << "the creator's old seat is given up";
    // A repeated Reserve (a lost answer) is the same room and code, not a second room.
    const int room = ava.room;
    ASSERT_EQ(Reserve(ava, 0), Error::NoError);
    EXPECT_EQ(ava.room, room);
    EXPECT_EQ(lastCode, code);
    EXPECT_EQ(core.PrivateRoomsOf().OpenRooms(), 1);

    ASSERT_EQ(JoinCode(ben, code), Error::NoError);
    EXPECT_EQ(ben.room, room);
    EXPECT_EQ(ben.index, 1);
    EXPECT_EQ(core.RoomPlayers(room), 2);

    // The busiest room with a free seat is this one, yet a stranger asking for any room gets a public
    // one; the list old clients choose from ends with the public rooms; by number it is refused.
    ASSERT_EQ(Join(cy, -1), Error::NoError);
    EXPECT_LT(cy.room, kPublic);
    EXPECT_EQ(PublicList(cy).size(), static_cast<std::size_t>(kPublic));
    Leave(cy);
    EXPECT_EQ(Join(cy, static_cast<std::int16_t>(room)), Error::Invalid);
    EXPECT_EQ(core.RoomPlayers(room), 2);
}

TEST_F(PrivateRoomsTest, BotSeatsAreOnlyTheOnesItsCreatorAskedFor) {
    Player ava = NewPlayer(1);
    ASSERT_EQ(Reserve(ava, 2), Error::NoError);
    const auto listing = PrivateList(ava);
    const int slot = ava.room - listing.first;
    EXPECT_EQ(listing.first, kPublic);
    EXPECT_EQ(listing.count, 3);
    EXPECT_EQ(listing.players[static_cast<std::size_t>(slot)], 1);
    EXPECT_EQ(listing.bots[static_cast<std::size_t>(slot)], 2);
    // The bot host's bots come by number: two are seated, the third is refused.
    Player b1 = NewPlayer(10, 0x7F000001u), b2 = NewPlayer(11, 0x7F000001u), b3 = NewPlayer(12, 0x7F000001u);
    EXPECT_EQ(Join(b1, ava.room), Error::NoError);
    EXPECT_EQ(Join(b2, ava.room), Error::NoError);
    EXPECT_EQ(Join(b3, ava.room), Error::Invalid);
    EXPECT_EQ(core.RoomPlayers(ava.room), 3);
    // A bot leaving frees its seat for another bot.
    Leave(b2);
    EXPECT_EQ(Join(b3, ava.room), Error::NoError);
    // More than a room can hold is no wish.
    Player dan = NewPlayer(4, 0x0D000001u);
    EXPECT_EQ(Reserve(dan, protocol::kMaxPlayersPerRoom), Error::Invalid);
}

TEST_F(PrivateRoomsTest, ClosesWhenItsLastInvitedPlayerLeavesAndTheCodeThenFails) {
    Player ava = NewPlayer(1), ben = NewPlayer(2, 0x0B000001u), bot = NewPlayer(9, 0x7F000001u);
    ASSERT_EQ(Reserve(ava, 1), Error::NoError);
    const protocol::PrivateCode code = lastCode;
    const int room = ava.room;
    ASSERT_EQ(JoinCode(ben, code), Error::NoError);
    ASSERT_EQ(Join(bot, room), Error::NoError);
    // The creator leaving does not close it while a friend is inside; the friend can bring others.
    Leave(ava);
    EXPECT_TRUE(core.PrivateRoomsOf().IsOpen(room));
    ASSERT_EQ(JoinCode(ava, code), Error::NoError);
    Leave(ava);
    Leave(ben);
    // Only the bot is left: the room is closed, its code fails, its wish reads 0 so the bot leaves.
    EXPECT_FALSE(core.PrivateRoomsOf().IsOpen(room));
    EXPECT_EQ(JoinCode(ben, code), Error::Invalid);
    EXPECT_EQ(PrivateList(ben).bots[static_cast<std::size_t>(room - kPublic)], 0);
    Player bot2 = NewPlayer(8, 0x7F000001u);
    EXPECT_EQ(Join(bot2, room), Error::Invalid);
    // Until the bot has gone the room is nobody's to make again; then it is.
    Player a2 = NewPlayer(5, 0x0E000001u), a3 = NewPlayer(6, 0x0F000001u), a4 = NewPlayer(7, 0x10000001u);
    ASSERT_EQ(Reserve(a2, 0), Error::NoError);
    ASSERT_EQ(Reserve(a3, 0), Error::NoError);
    EXPECT_NE(a2.room, room);
    EXPECT_NE(a3.room, room);
    EXPECT_EQ(Reserve(a4, 0), Error::IsFull);
    Leave(bot);
    ASSERT_EQ(Reserve(a4, 0), Error::NoError);
    EXPECT_EQ(a4.room, room);
    EXPECT_NE(lastCode, code);
    EXPECT_EQ(core.GetCounters().privateClosed, 1u);
}

TEST_F(PrivateRoomsTest, ATimedOutLastPlayerClosesTheRoomToo) {
    Player ava = NewPlayer(1);
    ASSERT_EQ(Reserve(ava, 0), Error::NoError);
    const int room = ava.room;
    core.SetClock(100.0 + MakeConfig().sessionTimeoutSeconds + 1, 1767225700);
    core.Sweep();
    EXPECT_FALSE(core.PrivateRoomsOf().IsOpen(room));
    EXPECT_EQ(core.RoomPlayers(room), 0);
}

TEST_F(PrivateRoomsTest, AHostKeepsAtMostTwoRoomsOpenAndMakesThemAtItsRate) {
    // Two players of one host each make a room; a third of that host is refused while both are open.
    Player a = NewPlayer(1), b = NewPlayer(2), c = NewPlayer(3), other = NewPlayer(4, 0x0B000001u);
    ASSERT_EQ(Reserve(a, 0), Error::NoError);
    ASSERT_EQ(Reserve(b, 0), Error::NoError);
    EXPECT_EQ(Reserve(c, 0), Error::TooMany);
    EXPECT_EQ(Reserve(other, 0), Error::NoError) << "another host is not held to this one's limit";
    // One closes: the host may make one again, within its rate (a burst of three, then one in 10 s).
    Leave(a);
    EXPECT_EQ(Reserve(c, 0), Error::NoError);
    Leave(b);
    EXPECT_EQ(Reserve(a, 0), Error::TooMany) << "the burst of three is spent";
    core.SetClock(111.0, 1767225611);
    EXPECT_EQ(Reserve(a, 0), Error::NoError);
}

TEST_F(PrivateRoomsTest, GuessedCodesAreRefusedAndGuessingIsHeldToItsBudget) {
    Player ava = NewPlayer(1, 0x0B000001u);
    ASSERT_EQ(Reserve(ava, 0), Error::NoError);
    const protocol::PrivateCode code = lastCode;
    // One host guesses as fast as it can send for a minute: after its burst of five, half a guess a
    // second is checked; every other attempt is answered TooMany without a look at the code.
    Player guesser = NewPlayer(2, 0x0A000001u);
    std::mt19937 random(5);
    int checked = 0, limited = 0;
    for (int i = 0; i < 6000; ++i) {
        core.SetClock(200.0 + i * 0.01, 1767225800);
        protocol::PrivateCode guess =
            protocol::DrawPrivateCode([&] { return static_cast<std::uint8_t>(random()); });
        if (guess == code) guess[0] = guess[0] == 'A' ? 'B' : 'A';
        const Error e = JoinCode(guesser, guess);
        if (e == Error::Invalid) ++checked;
        if (e == Error::TooMany) ++limited;
        ASSERT_NE(e, Error::NoError);
    }
    EXPECT_EQ(checked + limited, 6000);
    EXPECT_LE(checked, 5 + 31);
    EXPECT_GE(checked, 5 + 29);
    EXPECT_EQ(guesser.room, -1);
    // Other hosts of the same /24 share the block's budget: ten hosts together get ten a burst, one a second.
    int blockChecked = 0;
    core.SetClock(1000.0, 1767226600);
    for (int h = 0; h < 10; ++h) {
        Player p = NewPlayer(20 + h, 0x0C000010u + static_cast<std::uint32_t>(h));
        for (int i = 0; i < 5; ++i)
            blockChecked += JoinCode(p, {'A', 'A', 'A', 'A', 'A', 'A'}) == Error::Invalid;
    }
    EXPECT_EQ(blockChecked, 10);
    // The right code still works for a friend from elsewhere; it costs them one attempt.
    Player ben = NewPlayer(3, 0x0D000001u);
    EXPECT_EQ(JoinCode(ben, code), Error::NoError);
    // A repeat from inside (a lost answer) is no guess.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(JoinCode(ben, code), Error::NoError);
    EXPECT_GT(core.GetCounters().codeLimited, 0u);
}
