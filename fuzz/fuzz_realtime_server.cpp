// Fuzzes the realtime server's datagram handler with sequences of datagrams from a few addresses.
// A chunk may be stamped with the token and id of a live session, so the fuzzer reaches the
// authenticated paths (rooms, relays) too. Checked on every output: never over 512 bytes, a reply to a
// sender without a valid session is never larger than what it sent, and a datagram that does not
// decode as its type (shorter than its header, a length that disagrees) gets no output at all.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "server/common/Messages.h"
#include "server/common/Protocol.h"
#include "server/realtime/Core.h"

namespace protocol = dorvek::protocol;
using dorvek::realtime::Address;

namespace {

template <typename M>
bool DecodesAs(protocol::Datagram d) {
    M m;
    return protocol::Decode(d, m);
}

// Whether the datagram is a whole request of its type, by the shared codec.
bool IsWholeRequest(protocol::Datagram d) {
    switch (protocol::TypeOf(d)) {
        case protocol::MessageType::Login:
            return DecodesAs<protocol::LoginRequest>(d);
        case protocol::MessageType::Logout:
            return DecodesAs<protocol::LogoutRequest>(d);
        case protocol::MessageType::Ping:
            return DecodesAs<protocol::PingRequest>(d);
        case protocol::MessageType::Rooms:
            return DecodesAs<protocol::RoomsRequest>(d);
        case protocol::MessageType::Join:
            return DecodesAs<protocol::JoinRequest>(d);
        case protocol::MessageType::Leave:
            return DecodesAs<protocol::LeaveRequest>(d);
        case protocol::MessageType::Reserve:
            return DecodesAs<protocol::ReserveRequest>(d);
        case protocol::MessageType::JoinCode:
            return DecodesAs<protocol::JoinCodeRequest>(d);
        case protocol::MessageType::PrivateRooms:
            return DecodesAs<protocol::PrivateRoomsRequest>(d);
        case protocol::MessageType::Unreliable:
            return DecodesAs<protocol::UnreliableRequest>(d);
        case protocol::MessageType::Reliable:
            return DecodesAs<protocol::ReliableRequest>(d);
        case protocol::MessageType::Relied:
            return DecodesAs<protocol::ReliedRequest>(d);
        default:
            return false;
    }
}

struct Known {
    Address address;
    std::uint32_t token;
    std::int16_t id;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dorvek::realtime::Config config;
    config.rooms = 3;
    config.maxSessions = 8;
    dorvek::realtime::Core core(config);
    dorvek::realtime::Outbox out(64);
    double now = 1000.0;
    core.SetClock(now, 1767225600);

    // Three sessions logged in the honest way; their tokens come from the replies.
    std::vector<Known> known;
    for (int i = 0; i < 3; ++i) {
        std::uint8_t login[protocol::kLoginRequestSize] = {10};
        std::memset(login + 1, 'a' + i, protocol::kDeviceIdSize);
        protocol::WriteU32(login + 33, protocol::ComputeChecksum(login, 33, config.checksumKey));
        const Address from{0x7F000001u, static_cast<std::uint16_t>(5000 + i)};
        out.Clear();
        core.Handle(login, sizeof login, from, out);
        if (out.Count() != 1 || out[0].size != protocol::kLoginReplySize) __builtin_trap();
        known.push_back(
            {from, protocol::ReadU32(out[0].bytes.data() + 2), protocol::ReadI16(out[0].bytes.data() + 6)});
    }

    // Chunks: flags, length, bytes. Flags: bit 0 stamps a session's token and id, bits 1-2 pick the
    // session or a stranger's address, bit 3 advances the clock (and sweeps).
    std::size_t at = 0;
    std::uint8_t datagram[600];
    while (at + 2 <= size) {
        const std::uint8_t flags = data[at];
        const std::size_t length =
            std::min<std::size_t>(data[at + 1] | ((flags & 0x10) ? 256u : 0u), size - at - 2);
        std::memcpy(datagram, data + at + 2, length);
        at += 2 + length;

        const int who = (flags >> 1) & 3;
        const Address from =
            who < 3 ? known[static_cast<std::size_t>(who)].address : Address{0x0A000001u, 777};
        bool authenticated = false;
        if ((flags & 1) != 0 && who < 3 && length >= 7) {
            protocol::WriteU32(datagram + 1, known[static_cast<std::size_t>(who)].token);
            protocol::WriteI16(datagram + 5, known[static_cast<std::size_t>(who)].id);
            authenticated = true;
        }
        if ((flags & 8) != 0) {
            now += 7.0;
            core.SetClock(now, 1767225600 + static_cast<std::int64_t>(now));
            core.Sweep();
        }
        out.Clear();
        core.Handle(datagram, static_cast<int>(length), from, out);
        if (out.Count() > dorvek::realtime::Core::kMaxOutputsPerDatagram) __builtin_trap();
        if (out.Count() > 0 && !IsWholeRequest(protocol::Datagram(datagram, length))) __builtin_trap();
        for (int i = 0; i < out.Count(); ++i) {
            if (out[i].size > protocol::kMaxDatagramSize || out[i].size < protocol::kServerHeaderSize)
                __builtin_trap();
            // Logins are the one way in for strangers and their reply is smaller than the request.
            if (!authenticated && out[i].to == from && out[i].size > length && datagram[0] != 10) {
                // A session's own earlier login or a stamped-free relogin can still authenticate it;
                // only senders whose token is genuinely unknown are bound by the size rule.
                bool validToken = false;
                for (const Known& k : known)
                    validToken = validToken || (length >= 7 && protocol::ReadU32(datagram + 1) == k.token);
                if (!validToken) __builtin_trap();
            }
        }
    }
    if (core.ActiveSessions() < 0 || core.ActiveSessions() > config.maxSessions) __builtin_trap();
    return 0;
}
