// The realtime server's datagram handler: login and sessions, rooms, relaying, the checks made before
// any work, rate limiting, time-outs, and a relay path that allocates nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/realtime/Core.h"
#include "tests/support/AllocationCounter.h"

using namespace dorvek::realtime;
namespace protocol = dorvek::protocol;
using protocol::MessageType;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct Writer {
    Bytes b;
    Writer& U8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Writer& I16(std::int16_t v) {
        std::uint8_t t[2];
        protocol::WriteI16(t, v);
        b.insert(b.end(), t, t + 2);
        return *this;
    }
    Writer& U32(std::uint32_t v) {
        std::uint8_t t[4];
        protocol::WriteU32(t, v);
        b.insert(b.end(), t, t + 4);
        return *this;
    }
    Writer& I64(std::int64_t v) {
        std::uint8_t t[8];
        protocol::WriteI64(t, v);
        b.insert(b.end(), t, t + 8);
        return *this;
    }
    Writer& Raw(const Bytes& r) {
        b.insert(b.end(), r.begin(), r.end());
        return *this;
    }
    Writer& Checksum() {
        return U32(protocol::ComputeChecksum(b.data(), b.size(), protocol::kDevelopmentChecksumKey));
    }
};

struct Client {
    Address address;
    Bytes device;
    std::uint32_t token = 0;
    std::int16_t id = -1, room = -1;
    std::int8_t index = -1;

    Writer Header(MessageType type) const {
        Writer w;
        w.U8(static_cast<std::uint8_t>(type))
            .U32(token)
            .I16(id)
            .I16(room)
            .U8(static_cast<std::uint8_t>(index));
        return w;
    }
    Bytes Login() const {
        Writer w;
        w.U8(10).Raw(device).Checksum();
        return w.b;
    }
    Bytes Ping(std::int64_t t = 5) const { return Header(MessageType::Ping).I64(t).b; }
    Bytes Join(std::int16_t wanted) const {
        Writer w;
        w.U8(30).U32(token).I16(id).I16(wanted);
        return w.b;
    }
    Bytes Leave() const { return Header(MessageType::Leave).b; }
    Bytes Logout() const { return Header(MessageType::Logout).Checksum().b; }
    Bytes Rooms(std::int16_t first, std::uint8_t count, bool excludeFull) const {
        Writer w;
        w.U8(20).U32(token).I16(id).U8(excludeFull ? 1 : 0).I16(first).U8(count);
        return w.b;
    }
    Bytes Unreliable(std::uint8_t target, const Bytes& payload) const {
        return Header(MessageType::Unreliable)
            .U8(target)
            .U8(static_cast<std::uint8_t>(payload.size()))
            .Raw(payload)
            .b;
    }
    Bytes Reliable(std::int8_t target, std::uint8_t ack, const Bytes& payload) const {
        return Header(MessageType::Reliable)
            .U8(static_cast<std::uint8_t>(target))
            .U8(ack)
            .U8(static_cast<std::uint8_t>(payload.size()))
            .Raw(payload)
            .b;
    }
    Bytes Relied(std::int8_t of, std::uint8_t ack) const {
        return Header(MessageType::Relied).U8(static_cast<std::uint8_t>(of)).U8(ack).b;
    }
};

Bytes Cut(const Bytes& b, std::size_t drop = 1) {
    return Bytes(b.begin(), b.end() - static_cast<std::ptrdiff_t>(drop));
}

class CoreTest : public ::testing::Test {
  protected:
    CoreTest() : core(MakeConfig()), out(256) {
        core.log = [this](const std::string& l) { log.push_back(l); };
        core.SetClock(100.0, 1767225600);
    }
    static Config MakeConfig() {
        Config c;
        c.rooms = 4;
        c.maxSessions = 64;
        c.sessionTimeoutSeconds = 20;
        return c;
    }
    struct Sent {
        Address to;
        Bytes bytes;
    };
    std::vector<Sent> Send(const Client& from, const Bytes& datagram) {
        out.Clear();
        core.Handle(datagram.data(), static_cast<int>(datagram.size()), from.address, out);
        std::vector<Sent> sent;
        for (int i = 0; i < out.Count(); ++i)
            sent.push_back({out[i].to, Bytes(out[i].bytes.begin(), out[i].bytes.begin() + out[i].size)});
        return sent;
    }
    Client NewClient(int n) {
        Client c;
        c.address = {0x7F000001u, static_cast<std::uint16_t>(40000 + n)};
        c.device = Bytes(32, static_cast<std::uint8_t>('A' + n));
        LogIn(c);
        return c;
    }
    void LogIn(Client& c) {
        auto sent = Send(c, c.Login());
        ASSERT_EQ(sent.size(), 1u);
        const Bytes& r = sent[0].bytes;
        ASSERT_EQ(r.size(), 15u);
        ASSERT_EQ(r[1], 0);
        EXPECT_EQ(protocol::ReadU32(r.data() + 11),
                  protocol::ComputeChecksum(r.data(), 11, protocol::kDevelopmentChecksumKey));
        c.token = protocol::ReadU32(r.data() + 2);
        c.id = protocol::ReadI16(r.data() + 6);
        c.room = protocol::ReadI16(r.data() + 8);
        c.index = static_cast<std::int8_t>(r[10]);
    }
    void Join(Client& c, std::int16_t wanted, protocol::Error expect = protocol::Error::NoError) {
        auto sent = Send(c, c.Join(wanted));
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].bytes[0], 30);
        ASSERT_EQ(static_cast<std::int8_t>(sent[0].bytes[1]), static_cast<std::int8_t>(expect));
        if (expect != protocol::Error::NoError) return;
        ASSERT_EQ(sent[0].bytes.size(), 6u);
        c.room = protocol::ReadI16(sent[0].bytes.data() + 2);
        c.index = static_cast<std::int8_t>(sent[0].bytes[4]);
    }
    std::uint8_t FlagOf(const Client& c) {
        auto sent = Send(c, c.Ping());
        return sent.size() == 1 && sent[0].bytes.size() == 19 ? sent[0].bytes[18] : 0xEE;
    }

    Core core;
    Outbox out;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(CoreTest, LoginIssuesASessionAndARepeatedLoginGivesItBack) {
    Client a = NewClient(0);
    EXPECT_NE(a.token, 0u);
    EXPECT_GE(a.id, 0);
    EXPECT_EQ(a.room, -1);
    EXPECT_EQ(a.index, -1);
    Join(a, 2);
    const Client before = a;
    LogIn(a);  // the same device again: a repeated login, or the app restarted
    EXPECT_EQ(a.id, before.id);
    EXPECT_EQ(a.room, 2);
    EXPECT_EQ(a.index, before.index);
    // The same token, so the reply to any copy of a duplicated login is good.
    EXPECT_EQ(a.token, before.token);
    EXPECT_EQ(FlagOf(before), 1);
    EXPECT_EQ(core.ActiveSessions(), 1);
    EXPECT_EQ(core.GetCounters().relogins, 1u);
}

TEST_F(CoreTest, MalformedDatagramsAreCountedAndDroppedWithoutReply) {
    Client a = NewClient(0);
    Join(a, 0);
    Bytes badLogin = a.Login();
    badLogin[36] ^= 1;
    Bytes badLogout = a.Logout();
    badLogout[13] ^= 1;
    Bytes lyingLength = a.Unreliable(0xFE, {1, 2, 3});
    lyingLength[11] = 4;
    Bytes hugePayload = a.Header(MessageType::Unreliable).U8(0xFE).U8(236).Raw(Bytes(236, 0)).b;
    struct Case {
        const char* name;
        Bytes datagram;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"type 0", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"unknown type", {99, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"short ping", Cut(a.Ping())},
        {"long ping", Writer{a.Ping()}.U8(0).b},
        {"short login", Cut(a.Login())},
        {"short join", Cut(a.Join(1))},
        {"long leave", Writer{a.Leave()}.U8(0).b},
        {"short rooms", Cut(a.Rooms(0, 4, false))},
        {"logout without checksum", a.Header(MessageType::Logout).b},
        {"logout with a wrong checksum", badLogout},
        {"unreliable without its length byte", a.Header(MessageType::Unreliable).U8(0xFE).b},
        {"unreliable length disagrees", lyingLength},
        {"unreliable payload over 235", hugePayload},
        {"reliable cut", Cut(a.Reliable(1, 1, {1}))},
        {"relied long", Writer{a.Relied(1, 1)}.U8(0).b},
        {"over 512 bytes", Bytes(513, 40)},
    };
    for (const Case& c : cases) {
        const auto malformed = core.GetCounters().malformed;
        EXPECT_TRUE(Send(a, c.datagram).empty()) << c.name;
        EXPECT_EQ(core.GetCounters().malformed, malformed + 1) << c.name;
    }
    // A login with a wrong checksum is answered Invalid: the client tries again later.
    auto sent = Send(a, badLogin);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, (Bytes{10, 0xFF}));
    EXPECT_EQ(core.ActiveSessions(), 1);
}

TEST_F(CoreTest, UnknownTokensGetExpiredAtMostAsLargeAsTheRequestAndRateLimited) {
    Client a = NewClient(0);
    Join(a, 0);
    Client stranger = a;
    stranger.token ^= 0x5A5A5A5A;
    stranger.address.port = 45000;
    const std::vector<Bytes> requests = {stranger.Ping(),
                                         stranger.Join(-1),
                                         stranger.Leave(),
                                         stranger.Rooms(0, 50, 1),
                                         stranger.Unreliable(0xFE, {1}),
                                         stranger.Reliable(0, 1, {1}),
                                         stranger.Relied(0, 1),
                                         stranger.Logout()};
    for (const Bytes& r : requests) {
        auto sent = Send(stranger, r);
        ASSERT_EQ(sent.size(), 1u) << int(r[0]);
        EXPECT_EQ(sent[0].bytes, (Bytes{r[0], 0xFE}));
        EXPECT_LE(sent[0].bytes.size(), r.size());
    }
    // An id that names no session, and one out of range, are the same to the sender.
    Client ghost = stranger;
    ghost.id = 63;
    EXPECT_EQ(Send(ghost, ghost.Ping()).size(), 1u);
    ghost.id = 30000;
    EXPECT_EQ(Send(ghost, ghost.Ping()).size(), 1u);
    // The burst is spent (10 by default): further replies to this address are withheld ...
    int answered = 0;
    for (int i = 0; i < 20; ++i) answered += static_cast<int>(Send(stranger, stranger.Ping()).size());
    EXPECT_EQ(answered, 0);
    EXPECT_GE(core.GetCounters().rateLimited, 20u);
    // ... while the real session is untouched and the budget refills with time.
    EXPECT_EQ(FlagOf(a), 1);
    core.SetClock(101.0, 1767225601);
    EXPECT_EQ(Send(stranger, stranger.Ping()).size(), 1u);
}

TEST_F(CoreTest, JoinFillsRoomsWithPlayersFirstAndReportsFullRooms) {
    std::vector<Client> clients;
    for (int i = 0; i < 20; ++i) clients.push_back(NewClient(i));
    Join(clients[0], 2);
    // -1 goes to the busiest room with a free seat: room 2 until it is full, then an empty one.
    for (int i = 1; i < 16; ++i) {
        Join(clients[static_cast<std::size_t>(i)], -1);
        EXPECT_EQ(clients[static_cast<std::size_t>(i)].room, 2);
        EXPECT_EQ(clients[static_cast<std::size_t>(i)].index, i);
    }
    EXPECT_EQ(core.RoomPlayers(2), 16);
    Join(clients[16], 2, protocol::Error::IsFull);
    EXPECT_EQ(clients[16].room, -1);
    Join(clients[16], 9, protocol::Error::Invalid);
    Join(clients[16], -1);
    EXPECT_EQ(clients[16].room, 0);
    EXPECT_EQ(clients[16].index, 0);
    // A repeated Join (lost reply) keeps the seat.
    Join(clients[16], -1);
    EXPECT_EQ(clients[16].room, 0);
    EXPECT_EQ(core.RoomPlayers(0), 1);

    auto sent = Send(clients[0], clients[0].Rooms(0, 50, false));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, (Bytes{20, 0, 4, 1, 0, 16, 0}));
    sent = Send(clients[0], clients[0].Rooms(1, 2, true));
    EXPECT_EQ(sent[0].bytes, (Bytes{20, 0, 2, 0, 0}));  // the full room reads as none to join
}

TEST_F(CoreTest, TheLowestIndexIsMasterAndLeavingFreesTheSeat) {
    Client a = NewClient(0), b = NewClient(1), c = NewClient(2);
    Join(a, 1);
    Join(b, 1);
    Join(c, 1);
    EXPECT_EQ(FlagOf(a), 1);
    EXPECT_EQ(FlagOf(b), 0);
    auto sent = Send(a, a.Leave());
    EXPECT_EQ(sent[0].bytes, (Bytes{31, 0}));
    a.room = -1;
    a.index = -1;
    EXPECT_EQ(FlagOf(b), 1);
    EXPECT_EQ(core.RoomPlayers(1), 2);
    // Leaving again after a lost reply is still answered without error.
    EXPECT_EQ(Send(a, a.Leave())[0].bytes, (Bytes{31, 0}));
    // The freed index 0 is the next newcomer's.
    Join(a, 1);
    EXPECT_EQ(a.index, 0);
}

TEST_F(CoreTest, PingEchoesTheClientTimeWithServerTimeAndFlag) {
    Client a = NewClient(0);
    auto sent = Send(a, a.Ping(0x0102030405060708LL));
    Writer expect;
    expect.U8(1).U8(0).I64(0x0102030405060708LL).I64(1767225600).U8(0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, expect.b);
    EXPECT_EQ(sent[0].to, a.address);
}

TEST_F(CoreTest, RelaysCarryTheSenderIndexToTheAddressedPlayers) {
    Client a = NewClient(0), b = NewClient(1), c = NewClient(2), outsider = NewClient(3);
    Join(a, 3);
    Join(b, 3);
    Join(c, 3);
    Join(outsider, 0);
    auto recipients = [](const std::vector<Sent>& sent) {
        std::vector<std::uint16_t> ports;
        for (auto& s : sent) ports.push_back(s.to.port);
        return ports;
    };
    auto sent = Send(b, b.Unreliable(0xFE, {7, 8}));
    EXPECT_EQ(recipients(sent), (std::vector<std::uint16_t>{40000, 40001, 40002}));
    EXPECT_EQ(sent[0].bytes, (Bytes{40, 1, 2, 7, 8}));
    EXPECT_EQ(recipients(Send(b, b.Unreliable(0xFF, {7}))), (std::vector<std::uint16_t>{40000, 40002}));
    EXPECT_EQ(recipients(Send(b, b.Unreliable(2, {7}))), (std::vector<std::uint16_t>{40002}));
    EXPECT_TRUE(Send(b, b.Unreliable(9, {7})).empty());  // nobody on index 9

    sent = Send(a, a.Reliable(2, 17, {5, 6}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, c.address);
    EXPECT_EQ(sent[0].bytes, (Bytes{41, 0, 17, 2, 5, 6}));
    sent = Send(a, a.Reliable(0, 18, {}));  // a message to one's own index comes back
    EXPECT_EQ(recipients(sent), (std::vector<std::uint16_t>{40000}));
    sent = Send(c, c.Relied(0, 17));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, a.address);
    EXPECT_EQ(sent[0].bytes, (Bytes{42, 2, 17}));
}

TEST_F(CoreTest, NoOneSpeaksForAnotherPlayer) {
    Client a = NewClient(0), b = NewClient(1), lonely = NewClient(2);
    Join(a, 1);
    Join(b, 1);
    Client wrongIndex = a;
    wrongIndex.index = b.index;
    Client wrongRoom = a;
    wrongRoom.room = 2;
    Client otherId = a;
    otherId.id = b.id;  // a's token with b's id
    const auto rejected = core.GetCounters().rejected;
    EXPECT_TRUE(Send(wrongIndex, wrongIndex.Unreliable(0xFE, {1})).empty());
    EXPECT_TRUE(Send(wrongRoom, wrongRoom.Reliable(1, 1, {1})).empty());
    EXPECT_TRUE(Send(lonely, lonely.Unreliable(0xFE, {1})).empty());  // in no room
    EXPECT_EQ(core.GetCounters().rejected, rejected + 3);
    auto sent = Send(otherId, otherId.Unreliable(0xFE, {1}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, (Bytes{40, 0xFE}));
}

TEST_F(CoreTest, ASessionMovesOnlyToAnAddressThatProvedItReceives) {
    Client a = NewClient(0), b = NewClient(1);
    Join(a, 1);
    Join(b, 1);
    const Address home = a.address;
    Client moved = a;
    moved.address = {0x0A000002u, 5555};  // the phone moved to another network (or a spoofed copy)

    // The right token from the new address moves nothing, and nothing larger than it goes there:
    // while the old address was just heard, nothing at all.
    EXPECT_TRUE(Send(moved, moved.Ping()).empty());
    EXPECT_TRUE(Send(moved, moved.Unreliable(0xFF, {1, 2, 3})).empty());
    auto sent = Send(b, b.Unreliable(0xFF, {1}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, home);
    EXPECT_EQ(core.GetCounters().unproven, 2u);

    // Once the old address has been quiet for a second the new one gets a two-byte Expired, logs in
    // again from there and is offered the seat under a fresh token; the room still talks to home.
    core.SetClock(101.0, 0);
    sent = Send(moved, moved.Ping());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, (Bytes{1, 0xFE}));
    LogIn(moved);
    EXPECT_NE(moved.token, a.token);
    EXPECT_EQ(moved.id, a.id);
    EXPECT_EQ(moved.room, 1);
    EXPECT_EQ(moved.index, a.index);
    EXPECT_EQ(Send(b, b.Unreliable(0xFF, {1}))[0].to, home);

    // The fresh token coming back from the new address proves it receives: seat, index and master
    // flag are kept, the room's traffic follows, and the old token is dead.
    EXPECT_EQ(FlagOf(moved), 1);
    EXPECT_EQ(core.GetCounters().moves, 1u);
    EXPECT_EQ(Send(b, b.Unreliable(0xFF, {1}))[0].to, moved.address);
    EXPECT_EQ(Send(a, a.Ping())[0].bytes, (Bytes{1, 0xFE}));
    EXPECT_EQ(core.RoomPlayers(1), 2);
}

TEST_F(CoreTest, ALoginCopiedFromElsewhereNeverTakesALiveSeat) {
    Client a = NewClient(0), b = NewClient(1);
    Join(a, 1);
    Join(b, 1);
    // A copy of a's login from another address while a is talking: a session of its own.
    Client thief = a;
    thief.address = {0x0A000009u, 999};
    LogIn(thief);
    EXPECT_NE(thief.token, a.token);
    EXPECT_NE(thief.id, a.id);
    EXPECT_EQ(thief.room, -1);
    EXPECT_EQ(FlagOf(a), 1);
    EXPECT_EQ(Send(b, b.Unreliable(0xFF, {1}))[0].to, a.address);

    // After a quiet second the copy is offered the seat, but a speaking again calls the move off:
    // the offered token is refused and the room's traffic stays with a.
    core.SetClock(101.5, 0);
    Client thief2 = a;
    thief2.address = {0x0A00000Au, 999};
    LogIn(thief2);
    EXPECT_EQ(thief2.room, 1);
    EXPECT_EQ(FlagOf(a), 1);
    EXPECT_EQ(Send(thief2, thief2.Ping())[0].bytes, (Bytes{1, 0xFE}));
    EXPECT_EQ(Send(b, b.Unreliable(0xFF, {1}))[0].to, a.address);
    EXPECT_EQ(core.GetCounters().moves, 0u);
    // Re-logins spend the unauthenticated budget like new ones.
    int answered = 0;
    for (int i = 0; i < 30; ++i) answered += static_cast<int>(Send(a, a.Login()).size());
    EXPECT_LE(answered, 10);
}

TEST_F(CoreTest, ReplyBudgetsArePerAddressAndPerHostAndNoSenderResetsThem) {
    // Two ports of one host in turn, 200 datagrams a second for 2 s: each port gets its own burst
    // and rate, never a fresh burst because the other one came in between.
    int answered = 0;
    for (int i = 0; i < 400; ++i) {
        core.SetClock(200.0 + i * 0.005, 0);
        Client c;
        c.address = {0x0B000001u, static_cast<std::uint16_t>(6000 + i % 2)};
        c.token = 1;
        c.id = 63;
        answered += static_cast<int>(Send(c, c.Ping()).size());
    }
    EXPECT_LE(answered, 2 * (10 + 2 * 5) + 2);
    // 256 ports of one host: the host's budget (40, then 20 a second) bounds them all together.
    answered = 0;
    for (int i = 0; i < 2560; ++i) {
        core.SetClock(300.0 + i * 0.001, 0);
        Client c;
        c.address = {0x0C000001u, static_cast<std::uint16_t>(7000 + i % 256)};
        c.token = 1;
        c.id = 63;
        answered += static_cast<int>(Send(c, c.Ping()).size());
    }
    EXPECT_LE(answered, 40 + 3 * 20);
    // A sender that spent its budget stays limited however many others arrive meanwhile.
    Client spent;
    spent.address = {0x0D000001u, 1};
    spent.token = 1;
    spent.id = 63;
    core.SetClock(400.0, 0);
    for (int i = 0; i < 20; ++i) Send(spent, spent.Ping());
    for (std::uint32_t h = 0; h < 5000; ++h) {
        Client other = spent;
        other.address = {0x0E000000u + h, static_cast<std::uint16_t>(h)};
        Send(other, other.Ping());
    }
    EXPECT_TRUE(Send(spent, spent.Ping()).empty());
}

TEST_F(CoreTest, ALoginFloodFromOneHostNeitherFillsTheTableNorLocksOthersOut) {
    Config c = MakeConfig();
    c.maxSessions = 4096;
    Core big(c);
    Outbox box(16);
    big.SetClock(100.0, 0);
    // 4096 logins from 410 ports of one host within 0.13 s.
    for (int i = 0; i < 4096; ++i) {
        big.SetClock(100.0 + i * 0.13 / 4096, 0);
        Client flood;
        flood.address = {0x0F000001u, static_cast<std::uint16_t>(20000 + i % 410)};
        flood.device = Bytes(32, 0);
        protocol::WriteU32(flood.device.data(), static_cast<std::uint32_t>(i));
        const Bytes login = flood.Login();
        box.Clear();
        big.Handle(login.data(), static_cast<int>(login.size()), flood.address, box);
    }
    EXPECT_LE(big.ActiveSessions(), 25);
    EXPECT_GT(big.GetCounters().sessionLimited, 0u);
    // An honest player on another host logs in and takes a seat meanwhile.
    Client honest;
    honest.address = {0x7F000001u, 40000};
    honest.device = Bytes(32, 'h');
    Bytes login = honest.Login();
    box.Clear();
    big.Handle(login.data(), static_cast<int>(login.size()), honest.address, box);
    ASSERT_EQ(box.Count(), 1);
    EXPECT_EQ(box[0].size, protocol::kLoginReplySize);
    honest.token = protocol::ReadU32(box[0].bytes.data() + 2);
    honest.id = protocol::ReadI16(box[0].bytes.data() + 6);
    const Bytes join = honest.Join(0);
    box.Clear();
    big.Handle(join.data(), static_cast<int>(join.size()), honest.address, box);
    // Sessions that never joined a room are gone within seconds; the seated one, just as silent, stays.
    big.SetClock(106.0, 0);
    big.Sweep();
    EXPECT_EQ(big.ActiveSessions(), 1);
}

TEST_F(CoreTest, RelaysBeyondASessionsBudgetAreDroppedAndCounted) {
    Client a = NewClient(0), b = NewClient(1);
    Join(a, 1);
    Join(b, 1);
    // What a real client sends (15 Hz motion, acknowledgements, chat) passes untouched for a minute.
    int relayed = 0;
    for (int i = 0; i < 60 * 40; ++i) {
        core.SetClock(100.0 + i * 0.025, 0);
        relayed += static_cast<int>(Send(a, a.Unreliable(0xFF, {1, 2, 3})).size());
    }
    EXPECT_EQ(relayed, 60 * 40);
    EXPECT_EQ(core.GetCounters().relayLimited, 0u);
    // A flood from a seated session is cut to its budget (240 at once, then 120 a second).
    relayed = 0;
    for (int i = 0; i < 2000; ++i) {
        core.SetClock(200.0 + i * 0.0005, 0);
        relayed += static_cast<int>(Send(a, a.Unreliable(0xFF, {1})).size());
    }
    EXPECT_LE(relayed, 240 + 121);
    EXPECT_EQ(core.GetCounters().relayLimited, static_cast<std::uint64_t>(2000 - relayed));
}

TEST_F(CoreTest, NoLogLineCarriesAnyPartOfADeviceId) {
    Client a;
    a.address = {0x7F000001u, 40100};
    for (int i = 0; i < 32; ++i) a.device.push_back(static_cast<std::uint8_t>(0xA0 + i % 16));
    LogIn(a);
    Join(a, 0);
    Client elsewhere = a;
    elsewhere.address.port = 40101;
    LogIn(elsewhere);
    core.SetClock(130.0, 0);
    core.Sweep();
    ASSERT_GE(log.size(), 3u);
    const std::string raw(a.device.begin(), a.device.end());
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("device"), std::string::npos) << line;
        for (const char* hex : {"a0a1", "A0A1", "a1a2", "a2a3"})
            EXPECT_EQ(line.find(hex), std::string::npos) << line;
        EXPECT_EQ(line.find(raw.substr(0, 4)), std::string::npos) << line;
    }
}

TEST_F(CoreTest, SilentSessionsAreDroppedAndLogoutFreesTheSeat) {
    Client a = NewClient(0), b = NewClient(1), c = NewClient(2);
    Join(a, 1);
    Join(b, 1);
    Join(c, 1);
    core.SetClock(115.0, 0);
    FlagOf(b);  // b keeps talking
    core.SetClock(121.0, 0);
    core.Sweep();
    EXPECT_EQ(core.ActiveSessions(), 1);
    EXPECT_EQ(core.RoomPlayers(1), 1);
    EXPECT_EQ(core.GetCounters().timeouts, 2u);
    EXPECT_EQ(Send(a, a.Ping())[0].bytes, (Bytes{1, 0xFE}));

    auto sent = Send(b, b.Logout());
    EXPECT_EQ(sent[0].bytes, (Bytes{11, 0}));
    EXPECT_EQ(core.ActiveSessions(), 0);
    EXPECT_EQ(core.RoomPlayers(1), 0);
    bool logged = false;
    for (auto& l : log) logged = logged || l.rfind("logout id=", 0) == 0;
    EXPECT_TRUE(logged);
    // A device that logs in after its session was dropped starts afresh.
    LogIn(a);
    EXPECT_EQ(a.room, -1);
}

TEST_F(CoreTest, SessionTableFullAnswersIsFull) {
    Config small = MakeConfig();
    small.maxSessions = 2;
    Core tiny(small);
    Outbox box(16);
    for (int i = 0; i < 3; ++i) {
        Client c;
        c.address = {0x7F000001u, static_cast<std::uint16_t>(41000 + i)};
        c.device = Bytes(32, static_cast<std::uint8_t>(i));
        const Bytes login = c.Login();
        box.Clear();
        tiny.Handle(login.data(), static_cast<int>(login.size()), c.address, box);
        ASSERT_EQ(box.Count(), 1);
        EXPECT_EQ(box[0].bytes[1], i < 2 ? 0 : 0xFD) << i;
    }
}

TEST_F(CoreTest, AFullRoomGivesAPlayerTheSeatThatCarriedNoGameForTheLongest) {
    // Room 2 full: seat 5 only pings, seat 9 relayed once long ago, the rest play.
    std::vector<Client> room;
    for (int i = 0; i < 16; ++i) {
        room.push_back(NewClient(i));
        Join(room.back(), 2);
    }
    Client newcomer = NewClient(20);
    const auto at = [&](double t) { core.SetClock(100.0 + t, 1767225600); };
    at(1);
    Send(room[9], room[9].Unreliable(0xFF, {1}));
    for (double t = 2; t <= 12; t += 1) {
        at(t);
        for (int i = 0; i < 16; ++i) {
            Send(room[static_cast<std::size_t>(i)], room[static_cast<std::size_t>(i)].Ping());
            if (i != 5 && i != 9)
                Send(room[static_cast<std::size_t>(i)],
                     room[static_cast<std::size_t>(i)].Unreliable(0xFF, {1}));
        }
        Send(newcomer, newcomer.Ping());
        // Before any seat has been idle for idle_seat_seconds, a full room stays full.
        if (t < 10) Join(newcomer, 2, protocol::Error::IsFull);
    }
    Join(newcomer, 2);
    EXPECT_EQ(newcomer.room, 2);
    EXPECT_EQ(newcomer.index, 5) << "the seat idle since it was taken goes first";
    EXPECT_EQ(core.GetCounters().reclaimed, 1u);
    // Its session ended, so its client learns it at once and logs in again.
    auto sent = Send(room[5], room[5].Ping());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, (Bytes{1, 0xFE}));
    Client another = NewClient(21);
    Join(another, 2);
    EXPECT_EQ(another.room, 2) << "the next player gets the next idle seat";
    EXPECT_EQ(another.index, 9);
    Client third = NewClient(22);
    Join(third, 2, protocol::Error::IsFull);  // every other seat plays
}

TEST_F(CoreTest, SteadyRelayingAllocatesNothing) {
    std::vector<Client> room;
    for (int i = 0; i < 16; ++i) {
        room.push_back(NewClient(i));
        Join(room.back(), 1);
    }
    std::vector<Bytes> traffic;
    for (auto& c : room) {
        traffic.push_back(c.Unreliable(0xFF, Bytes(60, 1)));
        traffic.push_back(c.Reliable(static_cast<std::int8_t>((c.index + 1) % 16), 9, Bytes(30, 2)));
        traffic.push_back(c.Relied(static_cast<std::int8_t>((c.index + 15) % 16), 9));
        traffic.push_back(c.Ping());
    }
    long long allocations;
    {
        dorvek::test::AllocationScope scope;
        for (int round = 0; round < 50; ++round) {
            for (std::size_t i = 0; i < traffic.size(); ++i) {
                out.Clear();
                core.Handle(traffic[i].data(), static_cast<int>(traffic[i].size()), room[i / 4].address, out);
            }
        }
        allocations = scope.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(core.GetCounters().relayed, 50u * 16u * (15u + 1u + 1u));
}
