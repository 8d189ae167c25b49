// Rooms held hostage: an attacker with many source addresses logs in from every one, takes every seat
// it can and keeps each session alive with pings, never relaying a game message. Honest players must
// still get seats: sessions are budgeted per address block, and when the server is full a seat that
// carried no game traffic for `idle_seat_seconds` goes to the player who asks.
// Driven on the handler with its own clock, so the minute of attack takes milliseconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "server/common/Messages.h"
#include "server/realtime/Core.h"

using namespace dorvek::realtime;
namespace protocol = dorvek::protocol;

namespace {

struct Player {
    Address address;
    protocol::LoginRequest login;
    protocol::ClientHeader header;  // token 0: not logged in
    double lastPing = -1;
};

class Room {
  public:
    explicit Room(const Config& config) : core_(config), out_(Core::kMaxOutputsPerDatagram) {}

    // One datagram from `p`; its answer read into `p` (login, join or Expired).
    template <typename M>
    void Send(Player& p, const M& m) {
        std::array<std::uint8_t, protocol::kMaxDatagramSize> bytes{};
        const int n = protocol::Encode(m, bytes);
        out_.Clear();
        core_.Handle(bytes.data(), n, p.address, out_);
        for (int i = 0; i < out_.Count(); ++i) {
            if (out_[i].to != p.address) continue;
            const protocol::Datagram d(out_[i].bytes.data(), out_[i].size);
            protocol::LoginReply login;
            protocol::JoinReply join;
            protocol::ServerHeader header;
            if (protocol::Decode(d, login)) {
                p.header = {login.token, login.id, login.room, login.index};
            } else if (protocol::Decode(d, join)) {
                p.header.room = join.room;
                p.header.index = join.index;
            } else if (protocol::Decode(d, header) && header.GetError() == protocol::Error::Expired) {
                p.header = {};
            }
        }
    }
    // What a client does at `now`: log in until answered, ask for a seat until it has one, ping once a
    // second; an honest one also sends its car's state.
    void Step(Player& p, double now, bool honest) {
        core_.SetClock(now, 1767225600 + static_cast<std::int64_t>(now));
        if (p.header.token == 0) {
            Send(p, p.login);
        } else if (p.header.room < 0) {
            Send(p, protocol::JoinRequest{p.header.token, p.header.id, -1});
        } else if (now - p.lastPing >= 1.0) {
            p.lastPing = now;
            Send(p, protocol::PingRequest{p.header, 0});
            static constexpr std::uint8_t kState[] = {1, 2, 3};
            if (honest && p.header.token != 0)
                Send(p, protocol::UnreliableRequest{p.header, protocol::kTargetOtherByte, kState});
        }
    }
    void Sweep(double now) {
        core_.SetClock(now, 0);
        core_.Sweep();
    }
    int SeatedPlayers() const {
        int n = 0;
        for (int r = 0; r < core_.RoomCount(); ++r) n += core_.RoomPlayers(r);
        return n;
    }
    const Counters& GetCounters() const { return core_.GetCounters(); }

  private:
    Core core_;
    Outbox out_;
};

Player MakePlayer(std::uint32_t ip, std::uint32_t n) {
    Player p;
    p.address = {ip, static_cast<std::uint16_t>(31001 + n % 1000)};
    p.login.device.fill(0x33);
    protocol::WriteU32(p.login.device.data(), n);
    protocol::Seal(p.login, protocol::kDevelopmentChecksumKey);
    return p;
}

}  // namespace

TEST(RealtimeHostage, AnHonestPlayerGetsASeatWhileAnAttackerHoldsEveryOther) {
    Config config;  // the defaults: 64 rooms of 16, 1 024 seats
    Room server(config);
    // 2 032 source addresses on 8 blocks of 254, every one logging in and sitting down at once.
    std::vector<Player> attackers;
    for (std::uint32_t block = 0; block < 8; ++block)
        for (std::uint32_t host = 1; host <= 254; ++host)
            attackers.push_back(MakePlayer(0x7F000000u | (block << 8) | host, block * 1000 + host));
    double fullAt = -1;
    std::vector<Player> honest;
    std::vector<double> seatedAfter;
    constexpr double kStep = 0.05;
    for (double now = 100; now < 160; now += kStep) {
        for (Player& a : attackers) server.Step(a, now, false);
        if (fullAt < 0 && server.SeatedPlayers() == 64 * 16) fullAt = now - 100;
        // Every 5 s from the 20th second an honest player arrives from a block of its own.
        if (now >= 120 && honest.size() < 6 && now - 120 >= 5.0 * static_cast<double>(honest.size())) {
            honest.push_back(MakePlayer(0x0A000000u | (static_cast<std::uint32_t>(honest.size()) << 8) | 7,
                                        900000 + static_cast<std::uint32_t>(honest.size())));
            seatedAfter.push_back(-1);
        }
        for (std::size_t i = 0; i < honest.size(); ++i) {
            server.Step(honest[i], now, true);
            if (seatedAfter[i] < 0 && honest[i].header.room >= 0)
                seatedAfter[i] = now - (120 + 5.0 * static_cast<double>(i));
        }
        if (static_cast<int>(now * 20) % 20 == 0) server.Sweep(now);
    }
    std::printf("[ hostage ] all seats held after %.1f s; honest players seated after", fullAt);
    for (double s : seatedAfter) std::printf(" %.2f", s);
    std::printf(" s; %llu seats reclaimed\n",
                static_cast<unsigned long long>(server.GetCounters().reclaimed));
    ASSERT_EQ(honest.size(), 6u);
    for (std::size_t i = 0; i < honest.size(); ++i) {
        SCOPED_TRACE("honest player " + std::to_string(i));
        EXPECT_GE(seatedAfter[i], 0.0) << "never seated: token " << honest[i].header.token << " counters "
                                       << server.GetCounters().ToString();
        EXPECT_LE(seatedAfter[i], 1.0);
        // And the seat stays theirs: a player who plays is never the one reclaimed.
        EXPECT_GE(honest[i].header.room, 0);
    }
}
