/*
 * Turns each received datagram into changes of sessions and rooms and into datagrams queued in an
 * Outbox. Handle decodes by the first byte, proves the sender through Authenticate (a login aside)
 * and passes the request on; answers and relays leave through Send. A session id is an index into
 * sessions_, a room number an index into rooms_, and a session's room and index must agree with
 * the seat that holds its id, which is why Seat and Unseat change both sides together. Budgets and
 * timeouts compare against now_, which must be current before Handle or Sweep runs.
 */
#include "server/realtime/Core.h"

#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace dorvek::realtime {

namespace {

using protocol::Error;
using protocol::MessageType;
// Size given to the limiters keyed by address, host or block. The server-wide one has size 1,
// since it is asked with key 0 alone.
constexpr int kBuckets = 4096;

// The port is left out, so all sockets of one host share a budget. The three key kinds differ in
// their high bits: none here, bit 48 for an address, bit 49 for a block.
std::uint64_t HostKey(const Address& a) {
    return a.ip;
}
// IPv4 /24: the smallest block a network is commonly given.
std::uint64_t BlockKey(const Address& a) {
    // Clearing the low byte joins the block: 0x0A010203 and 0x0A0102FF both become 0x0A010200
    // before the tag is added.
    return (a.ip & 0xFFFFFF00u) | (2ull << 48);
}
// The port fills bits 0 to 15 and the IP bits 16 to 47, so neither touches the other or the tag in
// bit 48.
std::uint64_t AddressKey(const Address& a) {
    return (static_cast<std::uint64_t>(a.ip) << 16) | a.port | (1ull << 48);
}

}  // namespace

// One line of name=value pairs split by spaces. A new counter shows up here once it gets a pair of
// its own.
std::string Counters::ToString() const {
    return "received=" + std::to_string(received) + " relayed=" + std::to_string(relayed) +
           " replies=" + std::to_string(replies) + " malformed=" + std::to_string(malformed) +
           " expired=" + std::to_string(expired) + " rate_limited=" + std::to_string(rateLimited) +
           " rejected=" + std::to_string(rejected) + " logins=" + std::to_string(logins) +
           " relogins=" + std::to_string(relogins) + " bad_logins=" + std::to_string(badLogins) +
           " logouts=" + std::to_string(logouts) + " timeouts=" + std::to_string(timeouts) +
           " joins=" + std::to_string(joins) + " leaves=" + std::to_string(leaves) +
           " outbox_full=" + std::to_string(outboxFull) + " relay_limited=" + std::to_string(relayLimited) +
           " session_limited=" + std::to_string(sessionLimited) + " unproven=" + std::to_string(unproven) +
           " moves=" + std::to_string(moves) + " reclaimed=" + std::to_string(reclaimed) +
           " reserves=" + std::to_string(reserves) + " code_joins=" + std::to_string(codeJoins) +
           " code_misses=" + std::to_string(codeMisses) + " code_limited=" + std::to_string(codeLimited) +
           " private_closed=" + std::to_string(privateClosed);
}

// Needs a config that passed Validate, since the counts become sizes and int16_t ids unchecked.
// Public rooms come first: with 64 public and 16 private, numbers 64 to 79 are private. sessions_
// keeps its size afterwards, so the Session pointers and references handed between methods stay
// valid while ids come and go.
Core::Core(const Config& config)
    : config_(config),
      sessions_(static_cast<std::size_t>(config.maxSessions)),
      rooms_(static_cast<std::size_t>(config.rooms + config.privateRooms)),
      private_(config, config.rooms),
      addressReplies_(kBuckets, config.unauthenticatedPerSecond, config.unauthenticatedBurst),
      hostReplies_(kBuckets, config.unauthenticatedHostPerSecond, config.unauthenticatedHostBurst),
      hostSessions_(kBuckets, config.newSessionsHostPerSecond, config.newSessionsHostBurst),
      blockSessions_(kBuckets, config.newSessionsBlockPerSecond, config.newSessionsBlockBurst),
      blockReclaims_(kBuckets, config.reclaimsBlockPerSecond, config.reclaimsBlockBurst),
      allSessions_(1, config.newSessionsPerSecond, config.newSessionsBurst) {
    freeIds_.reserve(sessions_.size());
    // Pushed from high to low because ids are taken from the back: the first login gets id 0, and
    // the id freed last is reused first.
    for (int id = config.maxSessions - 1; id >= 0; --id) freeIds_.push_back(static_cast<std::int16_t>(id));
    devices_.reserve(sessions_.size());
    // An empty seat is -1, as 0 is a real session id.
    for (Room& r : rooms_) r.seats.fill(-1);
    // Seeds the generator NewToken falls back on when the system's random source gives no answer.
    tokenState_ = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                  0x9E3779B97F4A7C15ull;
}

// Without a sink nothing is written, though callers have already built the line by then.
void Core::Log(const std::string& line) const {
    if (log) log(line);
}

// Reads the session as it is now, so callers that log a departure do it before Unseat clears the
// room and index.
std::string Core::Describe(std::int16_t id) const {
    const Session& s = sessions_[static_cast<std::size_t>(id)];
    // No part of the device id: it is the login credential.
    return "id=" + std::to_string(id) + " room=" + std::to_string(s.room) +
           " index=" + std::to_string(s.index) + " from=" + s.address.ToString();
}

// Zero stands for "no token" in ended sessions and in pendingToken, so a drawn zero is thrown away
// and drawn again.
std::uint32_t Core::NewToken() {
    std::uint32_t token = 0;
    while (token == 0) {
        // Tokens guard sessions, so they come from the system's random source when it answers.
        if (::getrandom(&token, sizeof token, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof token)) {
            // Reached when getrandom gives fewer than four bytes; GRND_NONBLOCK makes it fail
            // rather than wait for the system's pool to be ready. This is a SplitMix64 step: the
            // state moves by a fixed odd constant, and the shifts and multiplications mix it
            // before the low 32 bits are kept.
            tokenState_ += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = tokenState_;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            token = static_cast<std::uint32_t>(z ^ (z >> 31));
        }
    }
    return token;
}

// Asking spends budget, so it is called once per answer, and a false result means the sender gets
// no answer at all. The address is asked first; once its budget is gone, the host's is not
// touched.
bool Core::AllowUnauthenticated(const Address& from) {
    // Both budgets are charged only when both allow, so a refused sender spends nothing of its host's.
    if (addressReplies_.Take(AddressKey(from), now_) && hostReplies_.Take(HostKey(from), now_)) return true;
    ++counters_.rateLimited;
    return false;
}

// Budgets are asked from narrow to wide, so a host that has used up its own is stopped before it
// spends from its block's or the whole server's.
bool Core::AllowNewSession(const Address& from) {
    if (hostSessions_.Take(HostKey(from), now_) && blockSessions_.Take(BlockKey(from), now_) &&
        allSessions_.Take(0, now_))
        return true;
    ++counters_.sessionLimited;
    return false;
}

// A token bucket kept in the session: the time since the last call refills it, up to the burst,
// and each message costs one token however many players receive it. At 120 per second an empty
// bucket holds 12 tokens after 0.1 s.
bool Core::AllowRelay(Session& s) {
    s.relayTokens =
        std::min(config_.relaysBurst, s.relayTokens + (now_ - s.relayLast) * config_.relaysPerSecond);
    // Moved on a refusal too, because the time up to now has just been credited and must not be
    // credited again.
    s.relayLast = now_;
    if (s.relayTokens < 1.0) {
        ++counters_.relayLimited;
        return false;
    }
    s.relayTokens -= 1.0;
    return true;
}

// Null means the outbox took no more; the message is dropped and counted, and callers must test
// for it.
Outgoing* Core::Begin(Outbox& out, const Address& to) {
    Outgoing* o = out.Add(to);
    if (o == nullptr) ++counters_.outboxFull;
    return o;
}

// Asks no budget itself, so for a sender without a proven session the caller must have passed
// AllowUnauthenticated first.
void Core::Reply(Outbox& out, const Address& to, MessageType type, Error error) {
    Send(out, to, protocol::EmptyReply{type, error}, counters_.replies);
}

int Core::RoomPlayers(int room) const {
    if (room < 0 || room >= RoomCount()) return 0;
    return rooms_[static_cast<std::size_t>(room)].players;
}

// The master is whoever holds the lowest taken seat, worked out afresh on each call, so no
// handover has to be stored. With seats 0 and 2 taken, seat 0 is master; once it leaves, the next
// Ping reply to seat 2 carries the flag.
std::uint8_t Core::FlagOf(const Session& s) const {
    if (s.room < 0) return static_cast<std::uint8_t>(protocol::Flag::Nothing);
    const Room& r = rooms_[static_cast<std::size_t>(s.room)];
    for (int i = 0; i < protocol::kMaxPlayersPerRoom; ++i)
        if (r.seats[static_cast<std::size_t>(i)] >= 0)
            return static_cast<std::uint8_t>(i == s.index ? protocol::Flag::Master : protocol::Flag::Nothing);
    return static_cast<std::uint8_t>(protocol::Flag::Nothing);
}

// Takes the lowest free seat and returns false when there is none. The session must hold no seat
// at this point, because an old one would keep its id and stay counted.
bool Core::Seat(std::int16_t id, int room) {
    Room& r = rooms_[static_cast<std::size_t>(room)];
    for (int i = 0; i < protocol::kMaxPlayersPerRoom; ++i) {
        if (r.seats[static_cast<std::size_t>(i)] >= 0) continue;
        r.seats[static_cast<std::size_t>(i)] = id;
        ++r.players;
        Session& s = sessions_[static_cast<std::size_t>(id)];
        s.room = static_cast<std::int16_t>(room);
        s.index = static_cast<std::int8_t>(i);
        // Counts as a relay so that a newcomer has the full idleSeatSeconds before its seat can be
        // reclaimed.
        s.lastRelay = now_;
        return true;
    }
    return false;
}

// For a session in no room the seats and counts are left alone, so EndSession can call this
// without checking.
void Core::Unseat(std::int16_t id) {
    Session& s = sessions_[static_cast<std::size_t>(id)];
    if (s.room >= 0) {
        Room& r = rooms_[static_cast<std::size_t>(s.room)];
        if (r.seats[static_cast<std::size_t>(s.index)] == id) {
            r.seats[static_cast<std::size_t>(s.index)] = -1;
            --r.players;
        }
    }
    // Kept because the room is needed below, after the session's own field is cleared.
    const int left = s.room;
    s.room = -1;
    s.index = -1;
    // The flag is cleared first, and the check on the room runs once the seat and player count
    // already show the departure.
    if (s.invited) {
        s.invited = false;
        ClosePrivateIfDeserted(left);
    }
}

// The id must belong to an active session: a second call would put it on the free list twice, and
// two logins would then share one entry. Logging comes first, while the room and seat are still
// set.
void Core::EndSession(std::int16_t id, const char* why) {
    Log(std::string(why) + " " + Describe(id));
    Session& s = sessions_[static_cast<std::size_t>(id)];
    Unseat(id);
    auto known = devices_.find(std::string(reinterpret_cast<const char*>(s.device.data()), s.device.size()));
    // Two sessions can carry the same device, since a login from another address may get one that
    // is not registered. Ending that one must leave the registered session's entry in place.
    if (known != devices_.end() && known->second == id) devices_.erase(known);
    s.active = false;
    s.token = 0;
    freeIds_.push_back(id);
    --activeSessions_;
}

// Walks the whole table. With the defaults a seated session ends after more than 20 s of silence
// and an unseated one after more than 5 s, so leaving a room also shortens the time allowed.
void Core::Sweep() {
    for (std::size_t id = 0; id < sessions_.size(); ++id) {
        Session& s = sessions_[id];
        const double timeout = s.room >= 0 ? config_.sessionTimeoutSeconds : config_.unseatedTimeoutSeconds;
        if (s.active && now_ - s.lastSeen > timeout) {
            ++counters_.timeouts;
            EndSession(static_cast<std::int16_t>(id), "timeout");
        }
    }
}

// Returns the session with lastSeen renewed, or null when the datagram must go no further; any
// reply due has then been queued, so callers just return. The id comes from the datagram and is
// range-checked before it is used as an index.
Core::Session* Core::Authenticate(std::uint32_t token, std::int16_t id, MessageType type, const Address& from,
                                  Outbox& out) {
    Session* s = id >= 0 && id < config_.maxSessions ? &sessions_[static_cast<std::size_t>(id)] : nullptr;
    // Tested before the ordinary token check, because the offered token differs from s->token and
    // would otherwise be answered with Expired.
    if (s != nullptr && s->active && token != 0 && s->pendingToken == token && s->pendingAddress == from) {
        // The token sent to the new address came back from it: that address receives.
        CompleteMove(id);
    } else if (s == nullptr || !s->active || token == 0 || s->token != token) {
        // An unknown id, an ended session and a wrong token all get the same answer.
        ++counters_.expired;
        if (AllowUnauthenticated(from)) Reply(out, from, type, Error::Expired);
        return nullptr;
    } else if (s->address != from) {
        // The right token from an address that has not proved it receives (a copied datagram, or a
        // phone that changed networks). Nothing goes there but a two-byte Expired, and only once the
        // old address has fallen quiet: the client then logs in again from there.
        ++counters_.unproven;
        // lastSeen is not renewed on this path, so datagrams from elsewhere cannot keep the
        // session alive. With the default of 1 s, nothing is sent if the old address spoke 0.4 s
        // ago, while after 1.2 s one Expired may go out.
        if (now_ - s->lastSeen >= config_.moveQuietSeconds && AllowUnauthenticated(from))
            Reply(out, from, type, Error::Expired);
        return nullptr;
    } else if (s->pendingToken != 0) {
        // The old address speaks again: it is alive, so the offered move is called off.
        s->pendingToken = 0;
    }
    s->lastSeen = now_;
    return s;
}

// The id, room and seat stay; relays follow at once, since RelayTo reads the address for each
// send. The old token stops working here, so later datagrams carrying it are answered as expired.
void Core::CompleteMove(std::int16_t id) {
    Session& s = sessions_[static_cast<std::size_t>(id)];
    const Address was = s.address;
    s.address = s.pendingAddress;
    s.token = s.pendingToken;
    s.pendingToken = 0;
    ++counters_.moves;
    Log("moved " + Describe(id) + " was=" + was.ToString());
}

template <typename Request>
bool Core::DecodeRequest(const std::uint8_t* data, int size, Request& request) {
    if (protocol::Decode(protocol::Datagram(data, static_cast<std::size_t>(size)), request)) return true;
    ++counters_.malformed;
    return false;
}

// Encodes straight into the outbox slot. The counter is passed by reference so the caller chooses
// between replies and relays, and it rises only when a slot was found.
template <typename Message>
void Core::Send(Outbox& out, const Address& to, const Message& message, std::uint64_t& counter,
                std::uint16_t lane) {
    Outgoing* o = Begin(out, to);
    if (o == nullptr) return;
    o->size = static_cast<std::uint16_t>(protocol::Encode(message, o->bytes));
    o->lane = lane;
    ++counter;
}

void Core::Handle(const std::uint8_t* data, int size, const Address& from, Outbox& out) {
    ++counters_.received;
    // The first byte is read below, so an empty datagram has to stop here.
    if (data == nullptr || size < 1 || size > protocol::kMaxDatagramSize) {
        ++counters_.malformed;
        return;
    }
    // Each request is decoded whole, length first, before anything acts on it.
    const auto type = static_cast<MessageType>(data[0]);
    switch (type) {
        // The one request without a session to prove; HandleLogin checks its seal and budget
        // instead.
        case MessageType::Login: {
            protocol::LoginRequest m;
            if (DecodeRequest(data, size, m)) HandleLogin(m, from, out);
            return;
        }
        case MessageType::Logout: {
            protocol::LogoutRequest m;
            if (!DecodeRequest(data, size, m)) return;
            // A broken seal is dropped without a reply before the token is looked at, and the
            // session goes on.
            if (!protocol::IsSealed(m, config_.checksumKey)) {
                ++counters_.malformed;
                return;
            }
            if (Authenticate(m.header.token, m.header.id, type, from, out) == nullptr) return;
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
            protocol::PingReply reply;
            reply.clientTime = m.clientTime;  // echoed unread
            reply.serverTime = unixNow_;
            // Besides renewing lastSeen through Authenticate, a ping is how a seated client learns
            // that it has become master.
            reply.flag = FlagOf(*s);
            Send(out, from, reply, counters_.replies);
            return;
        }
        case MessageType::Rooms: {
            protocol::RoomsRequest m;
            if (!DecodeRequest(data, size, m)) return;
            if (Authenticate(m.token, m.id, type, from, out) == nullptr) return;
            HandleRooms(m, out);
            return;
        }
        case MessageType::Join: {
            protocol::JoinRequest m;
            if (!DecodeRequest(data, size, m)) return;
            if (Authenticate(m.token, m.id, type, from, out) == nullptr) return;
            HandleJoin(m.id, m.room, out);
            return;
        }
        case MessageType::Reserve: {
            protocol::ReserveRequest m;
            if (!DecodeRequest(data, size, m)) return;
            if (Authenticate(m.token, m.id, type, from, out) == nullptr) return;
            HandleReserve(m.id, m.bots, from, out);
            return;
        }
        case MessageType::JoinCode: {
            protocol::JoinCodeRequest m;
            if (!DecodeRequest(data, size, m)) return;
            if (Authenticate(m.token, m.id, type, from, out) == nullptr) return;
            HandleJoinCode(m.id, m.code, from, out);
            return;
        }
        case MessageType::PrivateRooms: {
            protocol::PrivateRoomsRequest m;
            if (!DecodeRequest(data, size, m)) return;
            if (Authenticate(m.token, m.id, type, from, out) == nullptr) return;
            HandlePrivateRooms(m.id, out);
            return;
        }
        case MessageType::Leave: {
            protocol::LeaveRequest m;
            if (!DecodeRequest(data, size, m)) return;
            Session* s = Authenticate(m.header.token, m.header.id, type, from, out);
            if (s == nullptr) return;
            // Leaving is idempotent, so a repeated request after a lost reply still gets NoError.
            if (s->room >= 0) {
                // The session outlives its seat: the player can join another room without logging
                // in again.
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
            Session* s = AuthenticateSeated(m.header, type, from, out);
            if (s == nullptr) return;
            protocol::UnreliableRelay relay;
            // The sender is taken from the session, as are the seats relayed to, so receivers see
            // the server's view of who spoke.
            relay.sender = s->index;
            relay.payload = m.payload;
            // For a sender in seat 1, "all" includes seat 1 itself and "other" skips it. RelayTo
            // passes over empty seats.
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
            Session* s = AuthenticateSeated(m.header, type, from, out);
            if (s == nullptr) return;
            protocol::ReliableRelay relay;
            relay.sender = s->index;
            // Passed through as it came. The server keeps no copy and resends nothing; that is
            // left to the two players.
            relay.ack = m.ack;
            relay.payload = m.payload;
            RelayToOne(*s, m.target, relay, out);
            return;
        }
        case MessageType::Relied: {
            protocol::ReliedRequest m;
            if (!DecodeRequest(data, size, m)) return;
            Session* s = AuthenticateSeated(m.header, type, from, out);
            if (s == nullptr) return;
            protocol::ReliedRelay relay;
            relay.sender = s->index;
            relay.ack = m.ack;
            // The request's sender field names the seat this goes to, while relay.sender is the
            // seat that speaks.
            RelayToOne(*s, m.sender, relay, out);
            return;
        }
        default:
            ++counters_.malformed;
            return;
    }
}

// The claimed seat is checked before the budget, so a header left over from another room costs no
// relay token. Both refusals are counted but not answered.
Core::Session* Core::AuthenticateSeated(const protocol::ClientHeader& header, MessageType type,
                                        const Address& from, Outbox& out) {
    Session* s = Authenticate(header.token, header.id, type, from, out);
    if (s == nullptr) return nullptr;
    // No one speaks for another player: the room and index claimed must be this session's own.
    if (s->room < 0 || header.room != s->room || header.index != s->index) {
        ++counters_.rejected;
        return nullptr;
    }
    if (!AllowRelay(*s)) return nullptr;
    // Renewed after every test has passed, so refused messages do not protect a seat from
    // ReclaimIdleSeat.
    s->lastRelay = now_;
    return s;
}

// `from` must be seated and `index` within the room, which the callers ensure. An empty seat gets
// nothing and counts as nothing. The lane is the room number plus one, so room 0 uses lane 1 and
// no relay uses lane 0.
template <typename Relay>
void Core::RelayTo(const Session& from, int index, const Relay& relay, Outbox& out) {
    const std::int16_t to =
        rooms_[static_cast<std::size_t>(from.room)].seats[static_cast<std::size_t>(index)];
    if (to < 0) return;
    Send(out, sessions_[static_cast<std::size_t>(to)].address, relay, counters_.relayed,
         static_cast<std::uint16_t>(from.room + 1));
}

template <typename Relay>
void Core::RelayToOne(const Session& from, std::int8_t target, const Relay& relay, Outbox& out) {
    // The target is signed and comes from the datagram, so both ends are checked before it indexes
    // the seats.
    if (target < 0 || target >= protocol::kMaxPlayersPerRoom) {
        ++counters_.rejected;
        return;
    }
    RelayTo(from, target, relay, out);
}

// Looks the device up and takes one of three ways: the same address gets its session back, a new
// address after a quiet spell is offered it, and anyone else gets a new session. The reply carries
// room and index, so a returning player learns which seat it still holds.
void Core::HandleLogin(const protocol::LoginRequest& request, const Address& from, Outbox& out) {
    if (!protocol::IsSealed(request, config_.checksumKey)) {
        ++counters_.badLogins;
        if (AllowUnauthenticated(from)) Reply(out, from, MessageType::Login, Error::Invalid);
        return;
    }
    // A login proves nothing about its source (anyone may copy one), so every answer shares the
    // unauthenticated budget: repeats and re-logins are limited like new logins.
    if (!AllowUnauthenticated(from)) return;
    const std::string device(reinterpret_cast<const char*>(request.device.data()), request.device.size());
    std::int16_t id = -1;
    std::uint32_t token = 0;
    auto known = devices_.find(device);
    if (known != devices_.end()) {
        Session& s = sessions_[static_cast<std::size_t>(known->second)];
        if (s.address == from) {
            // A repeated or duplicated Login (its reply was lost) gets the session back whole, so no
            // reply goes stale.
            id = known->second;
            token = s.token;
            s.lastSeen = now_;
            ++counters_.relogins;
            Log("relogin " + Describe(id));
        } else if (now_ - s.lastSeen >= config_.moveQuietSeconds) {
            // The old address has gone quiet (a phone that changed networks): the seat is offered to
            // the new address under a fresh token only a receiver there learns. The move completes when
            // that token comes back from there; until then the room's traffic still goes to the old one.
            id = known->second;
            // There is room for one offer, so a further login from a new address replaces the last
            // one and its token. lastSeen is left alone: an offer nobody takes up does not delay
            // the timeout.
            s.pendingAddress = from;
            s.pendingToken = NewToken();
            token = s.pendingToken;
            ++counters_.relogins;
            Log("relogin " + Describe(id) + " offered_to=" + from.ToString());
        } else {
            // The old address still talks, so this is not that player moving: a session of its own.
            id = NewSession(request, from, false, out);
            // NewSession has already sent whatever answer is due.
            if (id < 0) return;
            token = sessions_[static_cast<std::size_t>(id)].token;
        }
    } else {
        id = NewSession(request, from, true, out);
        if (id < 0) return;
        token = sessions_[static_cast<std::size_t>(id)].token;
    }
    const Session& s = sessions_[static_cast<std::size_t>(id)];
    protocol::LoginReply reply;
    // Uses the local token because for an offered move it is the pending one, not yet s.token. For
    // the same reason the reply goes to `from` and not to the session's address.
    reply.token = token;
    reply.id = id;
    reply.room = s.room;
    reply.index = s.index;
    Send(out, from, protocol::Seal(reply, config_.checksumKey), counters_.replies);
}

// Returns -1 when refused: silently over budget, with IsFull when no id is free. The caller has
// already paid for that answer in AllowUnauthenticated. The budget is spent before the free list
// is checked, so attempts on a full server are limited too.
std::int16_t Core::NewSession(const protocol::LoginRequest& request, const Address& from, bool registerDevice,
                              Outbox& out) {
    if (!AllowNewSession(from)) return -1;
    if (freeIds_.empty()) {
        Reply(out, from, MessageType::Login, Error::IsFull);
        return -1;
    }
    const std::int16_t id = freeIds_.back();
    freeIds_.pop_back();
    Session& s = sessions_[static_cast<std::size_t>(id)];
    // Wipes what the last holder of this id left behind, such as an offered move.
    s = Session{};
    s.active = true;
    s.token = NewToken();
    s.address = from;
    s.lastSeen = now_;
    // Starts full, so a new player can send a burst at once.
    s.relayTokens = config_.relaysBurst;
    s.relayLast = now_;
    s.device = request.device;
    // Left out when the device already belongs to a session that still talks, so later logins keep
    // finding that one.
    if (registerDevice)
        devices_.emplace(
            std::string(reinterpret_cast<const char*>(request.device.data()), request.device.size()), id);
    ++activeSessions_;
    ++counters_.logins;
    Log("login " + Describe(id));
    return id;
}

// The id was proven by Handle, so it can be used as an index. Asking for 10 rooms from number 60
// with 64 public ones returns four entries, 60 to 63.
void Core::HandleRooms(const protocol::RoomsRequest& request, Outbox& out) {
    const Address to = sessions_[static_cast<std::size_t>(request.id)].address;
    protocol::RoomsReply reply;
    for (int i = 0; i < request.count; ++i) {
        const int room = request.first + i;
        // Private rooms are no one's to pick from a list: the list ends with the public ones.
        if (room < 0 || room >= PublicRoomCount()) break;
        int players = rooms_[static_cast<std::size_t>(room)].players;
        // A full room reads as empty when full rooms are excluded, so entry i still means room first+i.
        if (request.excludeFull && players >= protocol::kMaxPlayersPerRoom) players = 0;
        reply.players[reply.count++] = static_cast<std::uint8_t>(players);
    }
    Send(out, to, reply, counters_.replies);
}

// A negative room searches all public rooms, any other just that one. Returns the room where a
// seat came free, or -1 when the block's budget is spent or nobody has been idle long enough.
int Core::ReclaimIdleSeat(int room, std::int16_t asker) {
    // Seats are taken back only when a player finds none free, and only from sessions that carry no
    // game: a squatter that logs in and pings holds a seat at most this long against a real player.
    // The block's budget is spent before the search, so no block makes the server search more often.
    if (!blockReclaims_.Take(BlockKey(sessions_[static_cast<std::size_t>(asker)].address), now_)) return -1;
    std::int16_t idlest = -1;
    // Starts as the cutoff and drops to each better match, so one pass finds the longest idle. At
    // time 100 with 10 s allowed it is 90; a session last heard at 85 is taken, 88 is then passed
    // over and 80 replaces it.
    double oldest = now_ - config_.idleSeatSeconds;
    for (int r = room < 0 ? 0 : room; r < (room < 0 ? PublicRoomCount() : room + 1); ++r)
        for (const std::int16_t id : rooms_[static_cast<std::size_t>(r)].seats) {
            // The asker may be seated in a searched room, and reclaiming there would end its own
            // session.
            if (id < 0 || id == asker) continue;
            const Session& s = sessions_[static_cast<std::size_t>(id)];
            if (s.lastRelay <= oldest) {
                oldest = s.lastRelay;
                idlest = id;
            }
        }
    if (idlest < 0) return -1;
    // Read before EndSession, which resets the session's room to -1.
    const int freed = sessions_[static_cast<std::size_t>(idlest)].room;
    ++counters_.reclaimed;
    EndSession(idlest, "reclaimed");
    return freed;
}

// Settles on a room with a free seat, gives up the old seat, takes the new one and replies. A
// refusal returns before the old seat is touched, so a player who cannot switch stays where it
// was.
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
            // Starting below zero lets an empty room win when no other has a free seat. Ties go to
            // the lowest number: player counts of 0, 2, 2 pick room 1.
            int best = -1;
            for (int r = 0; r < PublicRoomCount(); ++r) {
                const int players = rooms_[static_cast<std::size_t>(r)].players;
                if (players >= protocol::kMaxPlayersPerRoom) continue;
                if (players > best) {
                    best = players;
                    room = r;
                }
            }
            // Reached with -1 when every public room is full; the freed seat's room then becomes
            // the choice.
            if (room < 0) room = ReclaimIdleSeat(-1, id);
            if (room < 0) {
                Reply(out, to, MessageType::Join, Error::IsFull);
                return;
            }
        } else if (wanted < -1 || wanted >= RoomCount() ||
                   (private_.IsPrivate(wanted) && !AdmitsBotSeat(wanted))) {
            // A private room is entered with its code; by number only on a seat offered to the bots.
            Reply(out, to, MessageType::Join, Error::Invalid);
            return;
        } else if (rooms_[static_cast<std::size_t>(wanted)].players >= protocol::kMaxPlayersPerRoom &&
                   ReclaimIdleSeat(wanted, id) < 0) {
            Reply(out, to, MessageType::Join, Error::IsFull);
            return;
        }
        if (s.room >= 0) {
            ++counters_.leaves;
            Log("leave " + Describe(id));
            Unseat(id);
        }
        // The result is not tested because each way here has found or freed a seat in this room.
        Seat(id, room);
        ++counters_.joins;
        Log("join " + Describe(id));
    }
    protocol::JoinReply reply;
    // `s` refers to the table entry, so these fields show the seat just taken, or the one kept on
    // a repeated Join.
    reply.room = s.room;
    reply.index = s.index;
    reply.flag = FlagOf(s);
    Send(out, to, reply, counters_.replies);
}

}  // namespace dorvek::realtime
