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

// The exact length a request of this type must have; -1 for types that are not requests of fixed size.
int FixedSize(MessageType type) {
    switch (type) {
        case MessageType::Ping:
            return protocol::kPingRequestSize;
        case MessageType::Login:
            return protocol::kLoginRequestSize;
        case MessageType::Logout:
            return protocol::kLogoutRequestSize;
        case MessageType::Rooms:
            return protocol::kRoomsRequestSize;
        case MessageType::Join:
            return protocol::kJoinRequestSize;
        case MessageType::Leave:
            return protocol::kLeaveRequestSize;
        case MessageType::Relied:
            return protocol::kReliedRequestSize;
        default:
            return -1;
    }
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
    Outgoing* o = Begin(out, to);
    if (o == nullptr) return;
    o->bytes[0] = static_cast<std::uint8_t>(type);
    o->bytes[1] = static_cast<std::uint8_t>(static_cast<std::int8_t>(error));
    o->size = protocol::kServerHeaderSize;
    ++counters_.replies;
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

void Core::Handle(const std::uint8_t* data, int size, const Address& from, Outbox& out) {
    ++counters_.received;
    if (data == nullptr || size < 1 || size > protocol::kMaxDatagramSize ||
        !protocol::IsKnownMessageType(data[0])) {
        ++counters_.malformed;
        return;
    }
    const auto type = static_cast<MessageType>(data[0]);

    // Length first: every later read stays inside the datagram.
    const int fixed = FixedSize(type);
    if (fixed >= 0) {
        if (size != fixed) {
            ++counters_.malformed;
            return;
        }
    } else {
        const int header =
            type == MessageType::Unreliable ? protocol::kUnreliableHeaderSize : protocol::kReliableHeaderSize;
        if (size < header || data[header - 1] > protocol::kMaxPayloadSize ||
            size != header + data[header - 1]) {
            ++counters_.malformed;
            return;
        }
    }

    if (type == MessageType::Login) {
        HandleLogin(data, from, out);
        return;
    }
    if (type == MessageType::Logout &&
        protocol::ReadU32(data + 10) != protocol::ComputeChecksum(data, 10, config_.checksumKey)) {
        ++counters_.malformed;
        return;
    }

    const std::uint32_t token = protocol::ReadU32(data + 1);
    const std::int16_t id = protocol::ReadI16(data + 5);
    if (token == 0 || id < 0 || id >= config_.maxSessions ||
        !sessions_[static_cast<std::size_t>(id)].active ||
        sessions_[static_cast<std::size_t>(id)].token != token) {
        ++counters_.expired;
        if (AllowUnauthenticated(from)) Reply(out, from, type, Error::Expired);
        return;
    }

    Session& s = sessions_[static_cast<std::size_t>(id)];
    const bool relay =
        type == MessageType::Unreliable || type == MessageType::Reliable || type == MessageType::Relied;
    if (relay) {
        // No one speaks for another player: the room and index claimed must be this session's own.
        const std::int16_t room = protocol::ReadI16(data + 7);
        const auto index = static_cast<std::int8_t>(data[9]);
        if (s.room < 0 || room != s.room || index != s.index) {
            ++counters_.rejected;
            return;
        }
    }
    s.lastSeen = now_;
    if (s.address != from) {
        // At most one line per session every 10 s: a sender flipping addresses must not flood the log.
        if (now_ - s.lastMoveLogged >= 10.0) {
            s.lastMoveLogged = now_;
            Log("moved " + Describe(id) + " to=" + from.ToString());
        }
        s.address = from;
    }

    switch (type) {
        case MessageType::Ping: {
            Outgoing* o = Begin(out, from);
            if (o == nullptr) return;
            o->bytes[0] = static_cast<std::uint8_t>(MessageType::Ping);
            o->bytes[1] = 0;
            std::memcpy(o->bytes.data() + 2, data + 10, 8);  // the client's time, echoed unread
            protocol::WriteI64(o->bytes.data() + 10, unixNow_);
            o->bytes[18] = FlagOf(s);
            o->size = protocol::kPingReplySize;
            ++counters_.replies;
            return;
        }
        case MessageType::Logout:
            ++counters_.logouts;
            Reply(out, from, type, Error::NoError);
            EndSession(id, "logout");
            return;
        case MessageType::Rooms:
            HandleRooms(data, out);
            return;
        case MessageType::Join:
            HandleJoin(id, protocol::ReadI16(data + 7), out);
            return;
        case MessageType::Leave:
            // Leaving is idempotent, so a repeated request after a lost reply still gets NoError.
            if (s.room >= 0) {
                ++counters_.leaves;
                Log("leave " + Describe(id));
                Unseat(id);
            }
            Reply(out, from, type, Error::NoError);
            return;
        default:
            HandleRelay(id, data, size, out);
            return;
    }
}

void Core::HandleLogin(const std::uint8_t* data, const Address& from, Outbox& out) {
    if (protocol::ReadU32(data + 33) != protocol::ComputeChecksum(data, 33, config_.checksumKey)) {
        ++counters_.badLogins;
        if (AllowUnauthenticated(from)) Reply(out, from, MessageType::Login, Error::Invalid);
        return;
    }
    const std::string device(reinterpret_cast<const char*>(data + 1), protocol::kDeviceIdSize);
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
        std::memcpy(s.device.data(), data + 1, protocol::kDeviceIdSize);
        devices_.emplace(device, id);
        ++activeSessions_;
        ++counters_.logins;
        Log("login " + Describe(id));
    }
    const Session& s = sessions_[static_cast<std::size_t>(id)];
    Outgoing* o = Begin(out, from);
    if (o == nullptr) return;
    std::uint8_t* b = o->bytes.data();
    b[0] = static_cast<std::uint8_t>(MessageType::Login);
    b[1] = 0;
    protocol::WriteU32(b + 2, s.token);
    protocol::WriteI16(b + 6, id);
    protocol::WriteI16(b + 8, s.room);
    b[10] = static_cast<std::uint8_t>(s.index);
    protocol::WriteU32(b + 11,
                       protocol::ComputeChecksum(b, protocol::kLoginReplyChecksummed, config_.checksumKey));
    o->size = protocol::kLoginReplySize;
    ++counters_.replies;
}

void Core::HandleRooms(const std::uint8_t* data, Outbox& out) {
    const Address to = sessions_[static_cast<std::size_t>(protocol::ReadI16(data + 5))].address;
    const bool excludeFull = data[7] != 0;
    const int first = protocol::ReadI16(data + 8);
    const int wanted = data[10];
    Outgoing* o = Begin(out, to);
    if (o == nullptr) return;
    o->bytes[0] = static_cast<std::uint8_t>(MessageType::Rooms);
    o->bytes[1] = 0;
    int n = 0;
    for (int i = 0; i < wanted; ++i) {
        const int room = first + i;
        if (room < 0 || room >= RoomCount()) break;
        int players = rooms_[static_cast<std::size_t>(room)].players;
        // A full room reads as empty when full rooms are excluded, so entry i still means room first+i.
        if (excludeFull && players >= protocol::kMaxPlayersPerRoom) players = 0;
        o->bytes[static_cast<std::size_t>(3 + n)] = static_cast<std::uint8_t>(players);
        ++n;
    }
    o->bytes[2] = static_cast<std::uint8_t>(n);
    o->size = static_cast<std::uint16_t>(protocol::kRoomsReplyHeaderSize + n);
    ++counters_.replies;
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
    Outgoing* o = Begin(out, to);
    if (o == nullptr) return;
    o->bytes[0] = static_cast<std::uint8_t>(MessageType::Join);
    o->bytes[1] = 0;
    protocol::WriteI16(o->bytes.data() + 2, s.room);
    o->bytes[4] = static_cast<std::uint8_t>(s.index);
    o->bytes[5] = FlagOf(s);
    o->size = protocol::kJoinReplySize;
    ++counters_.replies;
}

void Core::HandleRelay(std::int16_t id, const std::uint8_t* data, int size, Outbox& out) {
    const Session& s = sessions_[static_cast<std::size_t>(id)];
    const Room& room = rooms_[static_cast<std::size_t>(s.room)];
    const auto type = static_cast<MessageType>(data[0]);
    const std::uint8_t target = data[10];

    auto sendTo = [&](int index, const std::uint8_t* body, int bodySize) {
        const std::int16_t to = room.seats[static_cast<std::size_t>(index)];
        if (to < 0) return;
        Outgoing* o = Begin(out, sessions_[static_cast<std::size_t>(to)].address);
        if (o == nullptr) return;
        o->bytes[0] = static_cast<std::uint8_t>(type);
        o->bytes[1] = static_cast<std::uint8_t>(s.index);
        std::memcpy(o->bytes.data() + 2, body, static_cast<std::size_t>(bodySize));
        o->size = static_cast<std::uint16_t>(2 + bodySize);
        ++counters_.relayed;
    };

    if (type == MessageType::Unreliable) {
        // Body: n and the payload, as received.
        const std::uint8_t* body = data + 11;
        const int bodySize = size - 11;
        if (target == protocol::kTargetAllByte || target == protocol::kTargetOtherByte) {
            for (int i = 0; i < protocol::kMaxPlayersPerRoom; ++i)
                if (target == protocol::kTargetAllByte || i != s.index) sendTo(i, body, bodySize);
        } else if (target < protocol::kMaxPlayersPerRoom) {
            sendTo(target, body, bodySize);
        } else {
            ++counters_.rejected;
        }
        return;
    }
    if (target >= protocol::kMaxPlayersPerRoom) {
        ++counters_.rejected;
        return;
    }
    // Reliable: ack, n, payload. Relied: the acknowledged ack number.
    sendTo(target, data + 11, size - 11);
}

}  // namespace dorvek::realtime
