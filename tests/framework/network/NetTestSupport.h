#pragma once
// Shared helpers of the network tests: a log recorder and builders of server datagrams.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "framework/network/BufferWriter.h"
#include "server/common/Messages.h"
#include "server/common/Protocol.h"

namespace dorvek::test {

// Records every log line written while it lives.
class LogRecorder {
  public:
    LogRecorder() {
        id_ = engine::Log::Subscribe([this](engine::LogLevel, const std::string& m) { lines.push_back(m); });
    }
    ~LogRecorder() { engine::Log::Unsubscribe(id_); }
    bool Contains(const std::string& text) const {
        for (auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    int CountContaining(const std::string& text) const {
        int n = 0;
        for (auto& l : lines)
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
    std::vector<std::string> lines;

  private:
    std::uint64_t id_;
};

// A server datagram: type, sender/error byte, then the body written by `body`.
template <typename F>
std::vector<std::uint8_t> ServerDatagram(dorvek::protocol::MessageType type, std::int8_t sender, F body) {
    Dorvek::Network::BufferWriter w(512);
    w.AppendByte(static_cast<std::uint8_t>(type)).AppendSbyte(sender);
    body(w);
    return {w.Bytes().begin(), w.Bytes().begin() + w.Length()};
}
inline std::vector<std::uint8_t> ServerDatagram(dorvek::protocol::MessageType type, std::int8_t sender) {
    return ServerDatagram(type, sender, [](Dorvek::Network::BufferWriter&) {});
}

// A well-formed success reply of a request type, made by the shared codec (Join: room 0, index 0).
inline std::vector<std::uint8_t> Reply(dorvek::protocol::MessageType type) {
    namespace protocol = dorvek::protocol;
    std::vector<std::uint8_t> out(protocol::kMaxDatagramSize);
    int n = 0;
    switch (type) {
        case protocol::MessageType::Ping:
            n = protocol::Encode(protocol::PingReply{}, out);
            break;
        case protocol::MessageType::Rooms:
            n = protocol::Encode(protocol::RoomsReply{}, out);
            break;
        case protocol::MessageType::Join:
            n = protocol::Encode(protocol::JoinReply{0, 0, 0}, out);
            break;
        default:
            n = protocol::Encode(protocol::EmptyReply{type, protocol::Error::NoError}, out);
            break;
    }
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// A valid Login reply under the development checksum.
inline std::vector<std::uint8_t> LoginReply(std::uint32_t token, std::int16_t id, std::int16_t room,
                                            std::int8_t index, std::uint32_t checksumTweak = 0) {
    Dorvek::Network::BufferWriter w(64);
    w.AppendByte(10).AppendSbyte(0).AppendUint(token).AppendShort(id).AppendShort(room).AppendSbyte(index);
    const auto sum =
        dorvek::protocol::ComputeChecksum(w.Bytes().data(), 11, dorvek::protocol::kDevelopmentChecksumKey);
    w.AppendUint(sum + checksumTweak);
    return {w.Bytes().begin(), w.Bytes().begin() + w.Length()};
}

}  // namespace dorvek::test
