/*
 * Translates between message structs and the datagrams that carry them, in both directions. Each
 * Encode chains its fields through a Writer and returns the length, or 0 when the message does not
 * go out; each Decode first tests size and type and only then reads, because Reader does no checks
 * of its own. The order of fields in an Encode is the wire layout, so it and its Decode must
 * change together. Server datagrams hold a signed sender or error in their second byte, and the
 * success decoders refuse negative values there. IsWellFormedServerDatagram and ChecksumOf reuse
 * these same functions instead of describing the layouts again.
 */
#include "server/common/Messages.h"

#include <cstring>

namespace dorvek::protocol {

namespace {

// Writes little-endian fields into a span; any write past its end marks it failed instead.
class Writer {
  public:
    explicit Writer(Out out) : out_(out) {}
    Writer& U8(std::uint8_t v) {
        if (Room(1)) out_[at_++] = v;
        return *this;
    }
    Writer& I8(std::int8_t v) { return U8(static_cast<std::uint8_t>(v)); }
    Writer& Type(MessageType t) { return U8(static_cast<std::uint8_t>(t)); }
    Writer& I16(std::int16_t v) {
        // The comma keeps the advance under the same if as the write, so at_ moves only when the
        // bytes were really written.
        if (Room(2)) WriteI16(out_.data() + at_, v), at_ += 2;
        return *this;
    }
    Writer& U32(std::uint32_t v) {
        if (Room(4)) WriteU32(out_.data() + at_, v), at_ += 4;
        return *this;
    }
    Writer& I64(std::int64_t v) {
        if (Room(8)) WriteI64(out_.data() + at_, v), at_ += 8;
        return *this;
    }
    Writer& Bytes(const std::uint8_t* p, std::size_t n) {
        // An empty payload may have a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (n > 0 && Room(n)) std::memcpy(out_.data() + at_, p, n), at_ += n;
        return *this;
    }
    // Type byte included, this is 1 + 4 + 2 + 2 + 1 = 10 bytes. Reader::Header reads the same
    // fields in the same order, less the type.
    Writer& Header(MessageType t, const ClientHeader& h) {
        return Type(t).U32(h.token).I16(h.id).I16(h.room).I8(h.index);
    }
    // A payload travels as its length byte, then its bytes; longer than the limit is not sent at all.
    Writer& Sized(Payload p) {
        // Failing first makes the writes below do nothing, so a length cut down to one byte never
        // goes out with a longer payload. The limit itself has to fit in that byte.
        if (p.size() > static_cast<std::size_t>(kMaxPayloadSize)) failed_ = true;
        return U8(static_cast<std::uint8_t>(p.size())).Bytes(p.data(), p.size());
    }
    // Zero can only mean failure, as every message has at least its type byte. Fields written
    // before the failure stay in the buffer, so the caller must go by the length.
    int Length() const { return failed_ ? 0 : static_cast<int>(at_); }

  private:
    // at_ never exceeds the size, so the subtraction cannot wrap. The failure sticks: once a field
    // did not fit, a smaller later one is refused too, which prevents a message with a hole in it.
    bool Room(std::size_t n) {
        if (failed_ || n > out_.size() - at_) {
            failed_ = true;
            return false;
        }
        return true;
    }
    Out out_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// Reads fields from a datagram whose length was checked beforehand; the reads cannot pass its end.
class Reader {
  public:
    // The default start skips the type byte; decoders of server replies pass 2 to skip the sender
    // or error byte as well.
    explicit Reader(Datagram d, std::size_t from = 1) : d_(d), at_(from) {}
    std::uint8_t U8() { return d_[at_++]; }
    std::int8_t I8() { return static_cast<std::int8_t>(U8()); }
    std::int16_t I16() {
        const std::int16_t v = ReadI16(d_.data() + at_);
        at_ += 2;
        return v;
    }
    std::uint32_t U32() {
        const std::uint32_t v = ReadU32(d_.data() + at_);
        at_ += 4;
        return v;
    }
    std::int64_t I64() {
        const std::int64_t v = ReadI64(d_.data() + at_);
        at_ += 8;
        return v;
    }
    ClientHeader Header() {
        ClientHeader h;
        h.token = U32();
        h.id = I16();
        h.room = I16();
        h.index = I8();
        return h;
    }
    // A view into the datagram, so the datagram's bytes have to outlive the message that was
    // decoded from them.
    Payload Rest() const { return d_.subspan(at_); }

  private:
    Datagram d_;
    std::size_t at_;
};

bool Is(Datagram d, MessageType type, std::size_t size) {
    // The size is compared first, so an empty datagram is turned away before d[0] is read.
    return d.size() == size && d[0] == static_cast<std::uint8_t>(type);
}

// A message of `header` bytes whose last header byte is the payload length n, exactly header + n long.
bool IsSized(Datagram d, MessageType type, std::size_t header) {
    // The length byte may be read only once the header is known to be complete. With a 3-byte
    // header and d[2] = 5, the datagram must be exactly 8 bytes: trailing bytes are refused as
    // well as missing ones.
    if (d.size() < header || d[0] != static_cast<std::uint8_t>(type)) return false;
    const std::size_t n = d[header - 1];
    return n <= static_cast<std::size_t>(kMaxPayloadSize) && d.size() == header + n;
}

// A server datagram of this type with no error code (a relay's sender byte or a success reply).
bool IsAnswer(Datagram d, MessageType type, std::size_t size) {
    // Read as signed, 0x80 to 0xFF are negative and mean an error. Without this test an error
    // datagram of the same size would be taken for a success.
    return Is(d, type, size) && static_cast<std::int8_t>(d[1]) >= 0;
}

bool IsSizedAnswer(Datagram d, MessageType type, std::size_t header) {
    return IsSized(d, type, header) && static_cast<std::int8_t>(d[1]) >= 0;
}

}  // namespace

// The cast does not check that the byte names a known type, so the result can be a value without
// an enumerator and a switch on it needs a default.
MessageType TypeOf(Datagram datagram) {
    return datagram.empty() ? MessageType::None : static_cast<MessageType>(datagram[0]);
}

// ---- Client to server ----

int Encode(const LoginRequest& m, Out out) {
    return Writer(out).Type(m.kType).Bytes(m.device.data(), m.device.size()).U32(m.checksum).Length();
}
bool Decode(Datagram d, LoginRequest& m) {
    if (!Is(d, m.kType, kLoginRequestSize)) return false;
    std::memcpy(m.device.data(), d.data() + 1, m.device.size());
    // The checksum is only read here, not compared with ChecksumOf; a true result says that the
    // shape is right, no more.
    m.checksum = ReadU32(d.data() + 1 + kDeviceIdSize);
    return true;
}

int Encode(const LogoutRequest& m, Out out) {
    return Writer(out).Header(m.kType, m.header).U32(m.checksum).Length();
}
bool Decode(Datagram d, LogoutRequest& m) {
    if (!Is(d, m.kType, kLogoutRequestSize)) return false;
    Reader r(d);
    m.header = r.Header();
    m.checksum = r.U32();
    return true;
}

int Encode(const PingRequest& m, Out out) {
    return Writer(out).Header(m.kType, m.header).I64(m.clientTime).Length();
}
bool Decode(Datagram d, PingRequest& m) {
    if (!Is(d, m.kType, kPingRequestSize)) return false;
    Reader r(d);
    m.header = r.Header();
    m.clientTime = r.I64();
    return true;
}

int Encode(const RoomsRequest& m, Out out) {
    return Writer(out)
        .Type(m.kType)
        .U32(m.token)
        .I16(m.id)
        .U8(m.excludeFull ? 1 : 0)
        .I16(m.first)
        .U8(m.count)
        .Length();
}
bool Decode(Datagram d, RoomsRequest& m) {
    if (!Is(d, m.kType, kRoomsRequestSize)) return false;
    Reader r(d);
    m.token = r.U32();
    m.id = r.I16();
    // Any byte other than zero counts as true, while Encode writes only 0 or 1.
    m.excludeFull = r.U8() != 0;
    m.first = r.I16();
    m.count = r.U8();
    return true;
}

int Encode(const JoinRequest& m, Out out) {
    // Written field by field because this request has no index, which Header would add.
    return Writer(out).Type(m.kType).U32(m.token).I16(m.id).I16(m.room).Length();
}
bool Decode(Datagram d, JoinRequest& m) {
    if (!Is(d, m.kType, kJoinRequestSize)) return false;
    Reader r(d);
    m.token = r.U32();
    m.id = r.I16();
    m.room = r.I16();
    return true;
}

int Encode(const ReserveRequest& m, Out out) {
    return Writer(out).Type(m.kType).U32(m.token).I16(m.id).U8(m.bots).Length();
}
bool Decode(Datagram d, ReserveRequest& m) {
    if (!Is(d, m.kType, kReserveRequestSize)) return false;
    Reader r(d);
    m.token = r.U32();
    m.id = r.I16();
    m.bots = r.U8();
    return true;
}

int Encode(const JoinCodeRequest& m, Out out) {
    return Writer(out)
        .Type(m.kType)
        .U32(m.token)
        .I16(m.id)
        .Bytes(reinterpret_cast<const std::uint8_t*>(m.code.data()), m.code.size())
        .Length();
}
bool Decode(Datagram d, JoinCodeRequest& m) {
    if (!Is(d, m.kType, kJoinCodeRequestSize)) return false;
    Reader r(d);
    m.token = r.U32();
    m.id = r.I16();
    // The code starts at 7, after the type, a 4-byte token and a 2-byte id. Its characters are not
    // tested here, unlike in the decoder of ReserveReply.
    std::memcpy(m.code.data(), d.data() + 7, m.code.size());
    return true;
}

int Encode(const PrivateRoomsRequest& m, Out out) {
    return Writer(out).Type(m.kType).U32(m.token).I16(m.id).Length();
}
bool Decode(Datagram d, PrivateRoomsRequest& m) {
    if (!Is(d, m.kType, kPrivateRoomsRequestSize)) return false;
    Reader r(d);
    m.token = r.U32();
    m.id = r.I16();
    return true;
}

int Encode(const LeaveRequest& m, Out out) {
    return Writer(out).Header(m.kType, m.header).Length();
}
bool Decode(Datagram d, LeaveRequest& m) {
    if (!Is(d, m.kType, kLeaveRequestSize)) return false;
    m.header = Reader(d).Header();
    return true;
}

int Encode(const UnreliableRequest& m, Out out) {
    return Writer(out).Header(m.kType, m.header).U8(m.target).Sized(m.payload).Length();
}
bool Decode(Datagram d, UnreliableRequest& m) {
    if (!IsSized(d, m.kType, kUnreliableHeaderSize)) return false;
    Reader r(d);
    m.header = r.Header();
    m.target = r.U8();
    // Steps over the length byte, which IsSized has already matched against the datagram, so that
    // Rest begins at the payload.
    r.U8();
    m.payload = r.Rest();
    return true;
}

int Encode(const ReliableRequest& m, Out out) {
    // The target is signed here and unsigned in UnreliableRequest: byte 0xFF reads as -1 in this
    // message and as 255 in that one.
    return Writer(out).Header(m.kType, m.header).I8(m.target).U8(m.ack).Sized(m.payload).Length();
}
bool Decode(Datagram d, ReliableRequest& m) {
    if (!IsSized(d, m.kType, kReliableHeaderSize)) return false;
    Reader r(d);
    m.header = r.Header();
    m.target = r.I8();
    m.ack = r.U8();
    r.U8();
    m.payload = r.Rest();
    return true;
}

int Encode(const ReliedRequest& m, Out out) {
    return Writer(out).Header(m.kType, m.header).I8(m.sender).U8(m.ack).Length();
}
bool Decode(Datagram d, ReliedRequest& m) {
    if (!Is(d, m.kType, kReliedRequestSize)) return false;
    Reader r(d);
    m.header = r.Header();
    m.sender = r.I8();
    m.ack = r.U8();
    return true;
}

// ---- Server to client ----

bool Decode(Datagram d, ServerHeader& m) {
    // A minimum rather than an exact size, since this reads only the first two bytes of any server
    // datagram, whatever follows them.
    if (d.size() < static_cast<std::size_t>(kServerHeaderSize)) return false;
    m.type = static_cast<MessageType>(d[0]);
    m.senderOrError = static_cast<std::int8_t>(d[1]);
    return true;
}

int Encode(const EmptyReply& m, Out out) {
    return Writer(out).Type(m.type).I8(static_cast<std::int8_t>(m.error)).Length();
}
bool Decode(Datagram d, EmptyReply& m) {
    if (d.size() != static_cast<std::size_t>(kServerHeaderSize)) return false;
    // The type comes from the datagram instead of being compared with a constant, since several
    // requests share this reply. The caller has to look at m.type to learn what was answered.
    m.type = static_cast<MessageType>(d[0]);
    m.error = static_cast<Error>(static_cast<std::int8_t>(d[1]));
    return true;
}

int Encode(const LoginReply& m, Out out) {
    return Writer(out)
        .Type(m.kType)
        .U8(0)
        .U32(m.token)
        .I16(m.id)
        .I16(m.room)
        .I8(m.index)
        .U32(m.checksum)
        .Length();
}
bool Decode(Datagram d, LoginReply& m) {
    if (!IsAnswer(d, m.kType, kLoginReplySize)) return false;
    // Starts after the type and the zero that Encode writes as its no-error byte.
    Reader r(d, 2);
    m.token = r.U32();
    m.id = r.I16();
    m.room = r.I16();
    m.index = r.I8();
    m.checksum = r.U32();
    return true;
}

int Encode(const PingReply& m, Out out) {
    return Writer(out).Type(m.kType).U8(0).I64(m.clientTime).I64(m.serverTime).U8(m.flag).Length();
}
bool Decode(Datagram d, PingReply& m) {
    if (!IsAnswer(d, m.kType, kPingReplySize)) return false;
    Reader r(d, 2);
    m.clientTime = r.I64();
    m.serverTime = r.I64();
    m.flag = r.U8();
    return true;
}

int Encode(const RoomsReply& m, Out out) {
    return Writer(out).Type(m.kType).U8(0).U8(m.count).Bytes(m.players.data(), m.count).Length();
}
bool Decode(Datagram d, RoomsReply& m) {
    // The header must be complete before d[2] is read for the count. The total is then exact:
    // three rooms make 3 + 3 = 6 bytes.
    if (d.size() < static_cast<std::size_t>(kRoomsReplyHeaderSize) ||
        !IsAnswer(d, m.kType, kRoomsReplyHeaderSize + static_cast<std::size_t>(d[2])))
        return false;
    m.count = d[2];
    std::memcpy(m.players.data(), d.data() + kRoomsReplyHeaderSize, m.count);
    return true;
}

int Encode(const JoinReply& m, Out out) {
    return Writer(out).Type(m.kType).U8(0).I16(m.room).I8(m.index).U8(m.flag).Length();
}
bool Decode(Datagram d, JoinReply& m) {
    if (!IsAnswer(d, m.kType, kJoinReplySize)) return false;
    Reader r(d, 2);
    m.room = r.I16();
    m.index = r.I8();
    m.flag = r.U8();
    return true;
}

int Encode(const ReserveReply& m, Out out) {
    return Writer(out)
        .Type(m.kType)
        .U8(0)
        .I16(m.room)
        .I8(m.index)
        .U8(m.flag)
        .Bytes(reinterpret_cast<const std::uint8_t*>(m.code.data()), m.code.size())
        .Length();
}
bool Decode(Datagram d, ReserveReply& m) {
    if (!IsAnswer(d, m.kType, kReserveReplySize)) return false;
    Reader r(d, 2);
    m.room = r.I16();
    m.index = r.I8();
    m.flag = r.U8();
    // The code follows type, error byte, room, index and flag: 1 + 1 + 2 + 1 + 1 = 6. By now m is
    // already filled, so a caller must not use it when the result is false.
    std::memcpy(m.code.data(), d.data() + 6, m.code.size());
    // A code outside the alphabet is no answer: nothing could type it back.
    return IsPrivateCode(m.code);
}

int Encode(const JoinCodeReply& m, Out out) {
    return Writer(out).Type(m.kType).U8(0).I16(m.room).I8(m.index).U8(m.flag).Length();
}
bool Decode(Datagram d, JoinCodeReply& m) {
    // Shares JoinReply's size because the two have the same fields; a field added to one of them
    // needs a size of its own.
    if (!IsAnswer(d, m.kType, kJoinReplySize)) return false;
    Reader r(d, 2);
    m.room = r.I16();
    m.index = r.I8();
    m.flag = r.U8();
    return true;
}

int Encode(const PrivateRoomsReply& m, Out out) {
    // Refused before the loop, which would otherwise read past the end of the arrays.
    if (m.count > m.players.size()) return 0;
    Writer w(out);
    w.Type(m.kType).U8(0).I16(m.first).U8(m.count);
    // Players and bots alternate, one pair per room, so room i lies at 2 * i after the header.
    for (std::size_t i = 0; i < m.count; ++i) w.U8(m.players[i]).U8(m.bots[i]);
    return w.Length();
}
bool Decode(Datagram d, PrivateRoomsReply& m) {
    if (d.size() < static_cast<std::size_t>(kPrivateRoomsReplyHeaderSize)) return false;
    const std::size_t n = d[4];
    // The bound on n comes first because n comes off the wire and sets how many array entries are
    // written. With a 5-byte header, three rooms need 5 + 6 = 11 bytes.
    if (n > m.players.size() ||
        !IsAnswer(d, m.kType, static_cast<std::size_t>(kPrivateRoomsReplyHeaderSize) + 2 * n))
        return false;
    m.first = ReadI16(d.data() + 2);
    m.count = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
        m.players[i] = d[kPrivateRoomsReplyHeaderSize + 2 * i];
        m.bots[i] = d[kPrivateRoomsReplyHeaderSize + 2 * i + 1];
    }
    return true;
}

int Encode(const UnreliableRelay& m, Out out) {
    // The sender takes the place of the error byte, so it must not be negative or the receiver
    // will take the relay for an error.
    return Writer(out).Type(m.kType).I8(m.sender).Sized(m.payload).Length();
}
bool Decode(Datagram d, UnreliableRelay& m) {
    if (!IsSizedAnswer(d, m.kType, kUnreliableRelayHeaderSize)) return false;
    m.sender = static_cast<std::int8_t>(d[1]);
    m.payload = d.subspan(kUnreliableRelayHeaderSize);
    return true;
}

int Encode(const ReliableRelay& m, Out out) {
    return Writer(out).Type(m.kType).I8(m.sender).U8(m.ack).Sized(m.payload).Length();
}
bool Decode(Datagram d, ReliableRelay& m) {
    if (!IsSizedAnswer(d, m.kType, kReliableRelayHeaderSize)) return false;
    m.sender = static_cast<std::int8_t>(d[1]);
    // The ack sits between sender and length, so the payload begins one byte later than in
    // UnreliableRelay.
    m.ack = d[2];
    m.payload = d.subspan(kReliableRelayHeaderSize);
    return true;
}

int Encode(const ReliedRelay& m, Out out) {
    return Writer(out).Type(m.kType).I8(m.sender).U8(m.ack).Length();
}
bool Decode(Datagram d, ReliedRelay& m) {
    if (!IsAnswer(d, m.kType, kReliedRelaySize)) return false;
    m.sender = static_cast<std::int8_t>(d[1]);
    m.ack = d[2];
    return true;
}

template <typename M>
bool DecodesAs(Datagram d) {
    // The decoded message is thrown away; only the verdict counts. M selects the Decode overload,
    // which tests size, type and contents by its own rules.
    M m;
    return Decode(d, m);
}

bool IsWellFormedServerDatagram(Datagram d) {
    ServerHeader header;
    if (!Decode(d, header)) return false;
    // Error datagrams are accepted before the switch, since they do not have the body that the
    // success decoders expect.
    if (header.IsError()) return true;
    switch (header.type) {
        case MessageType::Login:
            return DecodesAs<LoginReply>(d);
        case MessageType::Ping:
            return DecodesAs<PingReply>(d);
        case MessageType::Rooms:
            return DecodesAs<RoomsReply>(d);
        case MessageType::Join:
            return DecodesAs<JoinReply>(d);
        case MessageType::Reserve:
            return DecodesAs<ReserveReply>(d);
        case MessageType::JoinCode:
            return DecodesAs<JoinCodeReply>(d);
        case MessageType::PrivateRooms:
            return DecodesAs<PrivateRoomsReply>(d);
        case MessageType::Logout:
        case MessageType::Leave:
            // A successful logout or leave has nothing to report, so it is exactly the two header
            // bytes.
            return DecodesAs<EmptyReply>(d);
        case MessageType::Unreliable:
            return DecodesAs<UnreliableRelay>(d);
        case MessageType::Reliable:
            return DecodesAs<ReliableRelay>(d);
        case MessageType::Relied:
            return DecodesAs<ReliedRelay>(d);
        default:
            // A type without a case is refused, so a new server message needs one here as well as
            // its Decode.
            return false;
    }
}

// ---- Checksums: over the encoded bytes before the checksum, rebuilt from the fields ----

std::uint32_t ChecksumOf(const LoginRequest& m, ChecksumKey key) {
    std::uint8_t b[kLoginRequestSize];
    Encode(m, b);
    // The last 4 bytes, the checksum field, are left out, so whatever m.checksum holds has no
    // effect on the result. A sender fills in the other fields, stores this value in m.checksum
    // and then encodes; a receiver can compare it with the decoded field.
    return ComputeChecksum(b, kLoginRequestSize - 4, key);
}

std::uint32_t ChecksumOf(const LogoutRequest& m, ChecksumKey key) {
    std::uint8_t b[kLogoutRequestSize];
    Encode(m, b);
    // The client header is all that precedes the checksum in a logout, so its size is the length
    // covered.
    return ComputeChecksum(b, kClientHeaderSize, key);
}

std::uint32_t ChecksumOf(const LoginReply& m, ChecksumKey key) {
    std::uint8_t b[kLoginReplySize];
    // The buffer has exactly the message's size. Should Encode gain a field without the constant
    // growing, the write would fail and leave part of b unset, so the two have to change together.
    Encode(m, b);
    return ComputeChecksum(b, kLoginReplyChecksummed, key);
}

}  // namespace dorvek::protocol
