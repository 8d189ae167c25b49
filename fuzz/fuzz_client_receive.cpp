// Fuzzes the client's receive path: datagrams "from the server" reach a logged-in messenger that has
// a request of every type pending and reliable messages in flight, and are routed through the
// transport, the reliable layer and the session replies. Nothing may crash or read past its arrays,
// and a datagram that is not a whole server message of its type (or an error) changes nothing: no
// callback, no delivery, no acknowledgement.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "framework/network/Messenger.h"
#include "framework/network/Socket.h"
#include "server/common/Messages.h"
#include "server/common/Protocol.h"

namespace protocol = dorvek::protocol;
using namespace Dorvek::Network;
using namespace Dorvek::Network::Internal;

namespace {

const Endpoint kServer{0x7F000001u, 36000};

// Feeds queued datagrams from the server; swallows what is sent.
class FeedSocket : public Socket {
  public:
    std::vector<std::vector<std::uint8_t>> inbox;
    std::size_t next = 0;
    std::size_t sent = 0;

  protected:
    bool BindPort(std::uint16_t) override { return bound_ = true; }
    void CloseSocket() override { bound_ = false; }
    bool IsBound() const override { return bound_; }
    bool SendTo(const Endpoint&, const std::uint8_t*, int size) override {
        if (size <= 0 || size > protocol::kMaxDatagramSize) __builtin_trap();
        ++sent;
        return true;
    }
    int ReceiveFrom(std::uint8_t* buffer, int capacity, Endpoint* from) override {
        while (next < inbox.size()) {
            const auto& d = inbox[next++];
            if (d.empty() || static_cast<int>(d.size()) > capacity) continue;
            std::memcpy(buffer, d.data(), d.size());
            *from = kServer;
            return static_cast<int>(d.size());
        }
        return 0;
    }

  private:
    bool bound_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::SetConsoleOutput(false);
        return true;
    }();
    (void)quiet;

    auto owned = std::make_unique<FeedSocket>();
    FeedSocket* socket = owned.get();
    Messenger messenger(std::move(owned));
    const std::vector<std::uint8_t> device(32, 'f');
    int relayed = 0;
    messenger.Start(device, kServer, [&](Error, std::int8_t, BufferReader& r, std::uint8_t n) {
        // As NetPlayer does: copy the payload out of the reader's array.
        std::uint8_t copy[protocol::kMaxDatagramSize];
        const auto bytes = r.Bytes();
        const std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(r.Posision()), bytes.size());
        const std::size_t take = std::min<std::size_t>(n, bytes.size() - start);
        std::memcpy(copy, bytes.data() + start, take);
        ++relayed;
    });
    int answered = 0;

    // Log in with a genuine reply so every request type can be pending.
    messenger.Login(nullptr);
    std::uint8_t reply[protocol::kLoginReplySize] = {10, 0};
    protocol::WriteU32(reply + 2, 1234);
    protocol::WriteI16(reply + 6, 3);
    protocol::WriteI16(reply + 8, 1);
    reply[10] = 2;
    protocol::WriteU32(reply + 11, protocol::ComputeChecksum(reply, 11, messenger.ChecksumKey()));
    socket->inbox.emplace_back(reply, reply + sizeof reply);
    messenger.Update(0.016f);

    auto request = [&] {
        messenger.SendPing([&](Error, std::int64_t) { ++answered; });
        messenger.GetRooms(0, 50, true, [&](Error, std::uint8_t n, const std::vector<std::uint8_t>& rooms) {
            if (rooms.size() != n) __builtin_trap();
            ++answered;
        });
        messenger.JoinRoom(-1, [&](Error, std::int16_t, std::int8_t) { ++answered; });
    };
    request();
    BufferWriter payload(64);
    payload.AppendByte(20).AppendByte(1);
    for (int i = 0; i < 4; ++i) messenger.SendReliable(static_cast<std::int8_t>(i), payload);

    // Chunks of the input are datagrams: a length byte, then that many bytes. Each is received alone,
    // so what it changed can be told apart.
    std::size_t at = 0;
    int chunk = 0;
    while (at < size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        socket->inbox.emplace_back(data + at + 1, data + at + 1 + length);
        const bool whole = protocol::IsWellFormedServerDatagram(protocol::Datagram(data + at + 1, length));
        at += 1 + length;
        const int answeredBefore = answered, relayedBefore = relayed;
        const std::size_t sentBefore = socket->sent;
        messenger.Update(0.0f);
        if (!whole && (answered != answeredBefore || relayed != relayedBefore || socket->sent != sentBefore))
            __builtin_trap();
        if (++chunk % 4 == 0) {
            messenger.Update(0.3f);
            if (!messenger.Loggedin()) messenger.Login(nullptr);
            messenger.LeaveRoom(nullptr);
            request();
        }
    }
    messenger.Update(0.3f);
    messenger.Stop();
    return 0;
}
