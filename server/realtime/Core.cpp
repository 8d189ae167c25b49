#include "server/realtime/Core.h"

#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace dorvek::realtime {

namespace {

using protocol::Error;
using protocol::MessageType;
constexpr int kBuckets = 4096;

std::string HexPrefix(const std::uint8_t* bytes, int n) {
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += hex[bytes[i] >> 4];
        s += hex[bytes[i] & 15];
    }
    return s;
}

}  // namespace

std::string Counters::ToString() const {
    return "received=" + std::to_string(received) + " relayed=" + std::to_string(relayed) +
           " replies=" + std::to_string(replies) + " malformed=" + std::to_string(malformed) +
           " expired=" + std::to_string(expired) + " rate_limited=" + std::to_string(rateLimited) +
           " rejected=" + std::to_string(rejected) + " logins=" + std::to_string(logins) +
           " relogins=" + std::to_string(relogins) + " bad_logins=" + std::to_string(badLogins) +
           " logouts=" + std::to_string(logouts) + " timeouts=" + std::to_string(timeouts) +
           " joins=" + std::to_string(joins) + " leaves=" + std::to_string(leaves) +
           " outbox_full=" + std::to_string(outboxFull);
}

Core::Core(const Config& config)
    : config_(config),
      sessions_(static_cast<std::size_t>(config.maxSessions)),
      rooms_(static_cast<std::size_t>(config.rooms)),
      buckets_(kBuckets) {
    freeIds_.reserve(sessions_.size());
    for (int id = config.maxSessions - 1; id >= 0; --id) freeIds_.push_back(static_cast<std::int16_t>(id));
    devices_.reserve(sessions_.size());
    for (Room& r : rooms_) r.seats.fill(-1);
    tokenState_ = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                  0x9E3779B97F4A7C15ull;
}

void Core::Log(const std::string& line) const {
    if (log) log(line);
}

std::string Core::Describe(std::int16_t id) const {
    const Session& s = sessions_[static_cast<std::size_t>(id)];
    return "id=" + std::to_string(id) + " device=" + HexPrefix(s.device.data(), 4) +
           " room=" + std::to_string(s.room) + " index=" + std::to_string(s.index) +
           " from=" + s.address.ToString();
}

std::uint32_t Core::NewToken() {
    std::uint32_t token = 0;
    while (token == 0) {
        // Tokens guard sessions, so they come from the system's random source when it answers.
        if (::getrandom(&token, sizeof token, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof token)) {
            tokenState_ += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = tokenState_;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            token = static_cast<std::uint32_t>(z ^ (z >> 31));
        }
    }
    return token;
}

bool Core::AllowUnauthenticated(const Address& from) {
    std::uint32_t h = from.ip * 2654435761u ^ (static_cast<std::uint32_t>(from.port) * 40503u);
    Bucket& b = buckets_[(h >> 8) % kBuckets];
    if (!b.used || b.address != from) {
        b.used = true;
        b.address = from;
        b.tokens = config_.unauthenticatedBurst;
        b.last = now_;
    }
    b.tokens =
        std::min(config_.unauthenticatedBurst, b.tokens + (now_ - b.last) * config_.unauthenticatedPerSecond);
    b.last = now_;
    if (b.tokens < 1.0) {
        ++counters_.rateLimited;
        return false;
    }
    b.tokens -= 1.0;
    return true;
}

Outgoing* Core::Begin(Outbox& out, const Address& to) {
    Outgoing* o = out.Add(to);
    if (o == nullptr) ++counters_.outboxFull;
    return o;
}

void Core::Reply(Outbox& out, const Address& to, MessageType type, Error error) {
    Send(out, to, protocol::EmptyReply{type, error}, counters_.replies);
}

int Core::RoomPlayers(int room) const {
    if (room < 0 || room >= RoomCount()) return 0;
    return rooms_[static_cast<std::size_t>(room)].players;
}

std::uint8_t Core::FlagOf(const Session& s) const {
    if (s.room < 0) return static_cast<std::uint8_t>(protocol::Flag::Nothing);
    const Room& r = rooms_[static_cast<std::size_t>(s.room)];
    for (int i = 0; i < protocol::kMaxPlayersPerRoom; ++i)
        if (r.seats[static_cast<std::size_t>(i)] >= 0)
            return static_cast<std::uint8_t>(i == s.index ? protocol::Flag::Master : protocol::Flag::Nothing);
    return static_cast<std::uint8_t>(protocol::Flag::Nothing);
}

bool Core::Seat(std::int16_t id, int room) {
    Room& r = rooms_[static_cast<std::size_t>(room)];
    for (int i = 0; i < protocol::kMaxPlayersPerRoom; ++i) {
        if (r.seats[static_cast<std::size_t>(i)] >= 0) continue;
        r.seats[static_cast<std::size_t>(i)] = id;
        ++r.players;
        Session& s = sessions_[static_cast<std::size_t>(id)];
        s.room = static_cast<std::int16_t>(room);
        s.index = static_cast<std::int8_t>(i);
        return true;
    }
    return false;
}

void Core::Unseat(std::int16_t id) {
    Session& s = sessions_[static_cast<std::size_t>(id)];
    if (s.room >= 0) {
        Room& r = rooms_[static_cast<std::size_t>(s.room)];
        if (r.seats[static_cast<std::size_t>(s.index)] == id) {
            r.seats[static_cast<std::size_t>(s.index)] = -1;
            --r.players;
        }
    }
    s.room = -1;
    s.index = -1;
}

void Core::EndSession(std::int16_t id, const char* why) {
    Log(std::string(why) + " " + Describe(id));
    Session& s = sessions_[static_cast<std::size_t>(id)];
    Unseat(id);
    devices_.erase(std::string(reinterpret_cast<const char*>(s.device.data()), s.device.size()));
    s.active = false;
    s.token = 0;
    freeIds_.push_back(id);
    --activeSessions_;
}

void Core::Sweep() {
    for (std::size_t id = 0; id < sessions_.size(); ++id) {
        Session& s = sessions_[id];
        if (s.active && now_ - s.lastSeen > config_.sessionTimeoutSeconds) {
            ++counters_.timeouts;
            EndSession(static_cast<std::int16_t>(id), "timeout");
        }
    }
}

Core::Session* Core::Authenticate(std::uint32_t token, std::int16_t id, MessageType type, const Address& from,
                                  Outbox& out) {
    if (token == 0 || id < 0 || id >= config_.maxSessions ||
        !sessions_[static_cast<std::size_t>(id)].active ||
        sessions_[static_cast<std::size_t>(id)].token != token) {
        ++counters_.expired;
        if (AllowUnauthenticated(from)) Reply(out, from, type, Error::Expired);
        return nullptr;
    }
    return &sessions_[static_cast<std::size_t>(id)];
}

void Core::Heard(std::int16_t id, const Address& from) {
    Session& s = sessions_[static_cast<std::size_t>(id)];
    s.lastSeen = now_;
    if (s.address == from) return;
    // At most one line per session every 10 s: a sender flipping addresses must not flood the log.
    if (now_ - s.lastMoveLogged >= 10.0) {
        s.lastMoveLogged = now_;
        Log("moved " + Describe(id) + " to=" + from.ToString());
    }
    s.address = from;
}

template <typename Request>
bool Core::DecodeRequest(const std::uint8_t* data, int size, Request& request) {
    if (protocol::Decode(protocol::Datagram(data, static_cast<std::size_t>(size)), request)) return true;
    ++counters_.malformed;
    return false;
}

template <typename Message>
void Core::Send(Outbox& out, const Address& to, const Message& message, std::uint64_t& counter) {
    Outgoing* o = Begin(out, to);
    if (o == nullptr) return;
    o->size = static_cast<std::uint16_t>(protocol::Encode(message, o->bytes));
    ++counter;
}

void Core::Handle(const std::uint8_t* data, int size, const Address& from, Outbox& out) {
    ++counters_.received;
    if (data == nullptr || size < 1 || size > protocol::kMaxDatagramSize) {
        ++counters_.malformed;
        return;
    }
    // Each request is decoded whole, length first, before anything acts on it.
    const auto type = static_cast<MessageType>(data[0]);
    switch (type) {
        case MessageType::Login: {
            protocol::LoginRequest m;
            if (DecodeRequest(data, size, m)) HandleLogin(m, from, out);
            return;
        }
        case MessageType::Logout: {
            protocol::LogoutRequest m;
            if (!DecodeRequest(data, size, m)) return;
            if (!protocol::IsSealed(m, config_.checksumKey)) {
                ++counters_.malformed;
                return;
            }
            if (Authenticate(m.header.token, m.header.id, type, from, out) == nullptr) return;
            Heard(m.header.id, from);
            ++counters_.logouts;
            Reply(out, from, type, Error::NoError);
            EndSession(m.header.id, "logout");
            return;
        }
        case MessageType::Ping: {
            protocol::PingRequest m;
            if (!DecodeRequest(data, size, m)) return;
            Session* s = Authenticate(m.header.token, m.header.id, type, from, out);
            if (s == nullptr) return;
            Heard(m.header.id, from);
            protocol::PingReply reply;
            reply.clientTime = m.clientTime;  // echoed unread
            reply.serverTime = unixNow_;
            reply.flag = FlagOf(*s);
            Send(out, from, reply, counters_.replies);
            return;
        }
        case MessageType::Rooms: {
            protocol::RoomsRequest m;
            if (!DecodeRequest(data, size, m)) return;
            if (Authenticate(m.token, m.id, type, from, out) == nullptr) return;
            Heard(m.id, from);
            HandleRooms(m, out);
            return;
        }
        case MessageType::Join: {
            protocol::JoinRequest m;
            if (!DecodeRequest(data, size, m)) return;
            if (Authenticate(m.token, m.id, type, from, out) == nullptr) return;
            Heard(m.id, from);
            HandleJoin(m.id, m.room, out);
            return;
        }
        case MessageType::Leave: {
            protocol::LeaveRequest m;
            if (!DecodeRequest(data, size, m)) return;
            Session* s = Authenticate(m.header.token, m.header.id, type, from, out);
            if (s == nullptr) return;
            Heard(m.header.id, from);
            // Leaving is idempotent, so a repeated request after a lost reply still gets NoError.
            if (s->room >= 0) {
                ++counters_.leaves;
                Log("leave " + Describe(m.header.id));
                Unseat(m.header.id);
            }
            Reply(out, from, type, Error::NoError);
            return;
        }
        case MessageType::Unreliable: {
            protocol::UnreliableRequest m;
            if (!DecodeRequest(data, size, m)) return;
            const Session* s = AuthenticateSeated(m.header, type, from, out);
            if (s == nullptr) return;
            protocol::UnreliableRelay relay;
            relay.sender = s->index;
            relay.payload = m.payload;
            if (m.target == protocol::kTargetAllByte || m.target == protocol::kTargetOtherByte) {
                for (int i = 0; i < protocol::kMaxPlayersPerRoom; ++i)
                    if (m.target == protocol::kTargetAllByte || i != s->index) RelayTo(*s, i, relay, out);
            } else if (m.target < protocol::kMaxPlayersPerRoom) {
                RelayTo(*s, m.target, relay, out);
            } else {
                ++counters_.rejected;
            }
            return;
        }
        case MessageType::Reliable: {
            protocol::ReliableRequest m;
            if (!DecodeRequest(data, size, m)) return;
            const Session* s = AuthenticateSeated(m.header, type, from, out);
            if (s == nullptr) return;
            protocol::ReliableRelay relay;
            relay.sender = s->index;
            relay.ack = m.ack;
            relay.payload = m.payload;
            RelayToOne(*s, m.target, relay, out);
            return;
        }
        case MessageType::Relied: {
            protocol::ReliedRequest m;
            if (!DecodeRequest(data, size, m)) return;
            const Session* s = AuthenticateSeated(m.header, type, from, out);
            if (s == nullptr) return;
            protocol::ReliedRelay relay;
            relay.sender = s->index;
            relay.ack = m.ack;
            RelayToOne(*s, m.sender, relay, out);
            return;
        }
        default:
            ++counters_.malformed;
            return;
    }
}

const Core::Session* Core::AuthenticateSeated(const protocol::ClientHeader& header, MessageType type,
                                              const Address& from, Outbox& out) {
    const Session* s = Authenticate(header.token, header.id, type, from, out);
    if (s == nullptr) return nullptr;
    // No one speaks for another player: the room and index claimed must be this session's own.
    if (s->room < 0 || header.room != s->room || header.index != s->index) {
        ++counters_.rejected;
        return nullptr;
    }
    Heard(header.id, from);
    return s;
}

template <typename Relay>
void Core::RelayTo(const Session& from, int index, const Relay& relay, Outbox& out) {
    const std::int16_t to =
        rooms_[static_cast<std::size_t>(from.room)].seats[static_cast<std::size_t>(index)];
    if (to < 0) return;
    Send(out, sessions_[static_cast<std::size_t>(to)].address, relay, counters_.relayed);
}

template <typename Relay>
void Core::RelayToOne(const Session& from, std::int8_t target, const Relay& relay, Outbox& out) {
    if (target < 0 || target >= protocol::kMaxPlayersPerRoom) {
        ++counters_.rejected;
        return;
    }
    RelayTo(from, target, relay, out);
}

void Core::HandleLogin(const protocol::LoginRequest& request, const Address& from, Outbox& out) {
    if (!protocol::IsSealed(request, config_.checksumKey)) {
        ++counters_.badLogins;
        if (AllowUnauthenticated(from)) Reply(out, from, MessageType::Login, Error::Invalid);
        return;
    }
    const std::string device(reinterpret_cast<const char*>(request.device.data()), request.device.size());
    std::int16_t id;
    auto known = devices_.find(device);
    if (known != devices_.end()) {
        // The device gets its session back whole, token and seat included, so a repeated or
        // duplicated Login (its reply was lost) is answered alike and no reply goes stale.
        id = known->second;
        ++counters_.relogins;
        Session& s = sessions_[static_cast<std::size_t>(id)];
        s.address = from;
        s.lastSeen = now_;
        Log("relogin " + Describe(id));
    } else {
        // New sessions cost a seat in the table, so they share the unauthenticated budget.
        if (!AllowUnauthenticated(from)) return;
        if (freeIds_.empty()) {
            Reply(out, from, MessageType::Login, Error::IsFull);
            return;
        }
        id = freeIds_.back();
        freeIds_.pop_back();
        Session& s = sessions_[static_cast<std::size_t>(id)];
        s = Session{};
        s.active = true;
        s.token = NewToken();
        s.address = from;
        s.lastSeen = now_;
        s.device = request.device;
        devices_.emplace(device, id);
        ++activeSessions_;
        ++counters_.logins;
        Log("login " + Describe(id));
    }
    const Session& s = sessions_[static_cast<std::size_t>(id)];
    protocol::LoginReply reply;
    reply.token = s.token;
    reply.id = id;
    reply.room = s.room;
    reply.index = s.index;
    Send(out, from, protocol::Seal(reply, config_.checksumKey), counters_.replies);
}

void Core::HandleRooms(const protocol::RoomsRequest& request, Outbox& out) {
    const Address to = sessions_[static_cast<std::size_t>(request.id)].address;
    protocol::RoomsReply reply;
    for (int i = 0; i < request.count; ++i) {
        const int room = request.first + i;
        if (room < 0 || room >= RoomCount()) break;
        int players = rooms_[static_cast<std::size_t>(room)].players;
        // A full room reads as empty when full rooms are excluded, so entry i still means room first+i.
        if (request.excludeFull && players >= protocol::kMaxPlayersPerRoom) players = 0;
        reply.players[reply.count++] = static_cast<std::uint8_t>(players);
    }
    Send(out, to, reply, counters_.replies);
}

void Core::HandleJoin(std::int16_t id, std::int16_t wanted, Outbox& out) {
    Session& s = sessions_[static_cast<std::size_t>(id)];
    const Address to = s.address;
    // A repeated Join (its reply was lost) or a Join for any room while seated keeps the seat.
    if (s.room >= 0 && (wanted == -1 || wanted == s.room)) {
        // fall through to the reply
    } else {
        int room = wanted;
        if (wanted == -1) {
            // Fill rooms that have players before empty ones: the fullest room with a free seat.
            room = -1;
            int best = -1;
            for (int r = 0; r < RoomCount(); ++r) {
                const int players = rooms_[static_cast<std::size_t>(r)].players;
                if (players >= protocol::kMaxPlayersPerRoom) continue;
                if (players > best) {
                    best = players;
                    room = r;
                }
            }
            if (room < 0) {
                Reply(out, to, MessageType::Join, Error::IsFull);
                return;
            }
        } else if (wanted < -1 || wanted >= RoomCount()) {
            Reply(out, to, MessageType::Join, Error::Invalid);
            return;
        } else if (rooms_[static_cast<std::size_t>(wanted)].players >= protocol::kMaxPlayersPerRoom) {
            Reply(out, to, MessageType::Join, Error::IsFull);
            return;
        }
        if (s.room >= 0) {
            ++counters_.leaves;
            Log("leave " + Describe(id));
            Unseat(id);
        }
        Seat(id, room);
        ++counters_.joins;
        Log("join " + Describe(id));
    }
    protocol::JoinReply reply;
    reply.room = s.room;
    reply.index = s.index;
    reply.flag = FlagOf(s);
    Send(out, to, reply, counters_.replies);
}

}  // namespace dorvek::realtime
