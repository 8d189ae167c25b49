// The client's per-frame networking cost in a room of 16 players: each frame the socket holds one
// car-state message from each of the 15 others, the local car sends its own to the others, and now
// and then a reliable message goes out and is acknowledged. Measured through the whole facade
// (Radio's frame update, routing, NetPlayer delivery) on a socket that never touches the network,
// and for the transport alone.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "framework/network/BufferWriter.h"
#include "framework/network/Messenger.h"
#include "framework/network/Radio.h"
#include "framework/network/Socket.h"
#include "server/common/Protocol.h"

namespace {

namespace protocol = dorvek::protocol;
using namespace Dorvek::Network;
using namespace Dorvek::Network::Internal;
const Endpoint kServer{0x7F000001u, 36000};

// Replays a fixed set of datagrams "from the server" each frame; counts what is sent.
class LoopSocket : public Socket {
  public:
    std::vector<std::vector<std::uint8_t>> once;   // delivered a single time (login, join)
    std::vector<std::vector<std::uint8_t>> frame;  // delivered every frame
    std::size_t at = 0;
    bool inFrame = false;
    long long sent = 0;
    std::uint8_t lastAck = 0;
    bool pendingAck = false;
    bool pendingPing = false;
    std::array<std::uint8_t, 19> pingReply{};

    void BeginFrame() {
        at = 0;
        inFrame = true;
    }

  protected:
    bool BindPort(std::uint16_t) override { return bound_ = true; }
    void CloseSocket() override { bound_ = false; }
    bool IsBound() const override { return bound_; }
    bool SendTo(const Endpoint&, const std::uint8_t* data, int) override {
        ++sent;
        if (data[0] == 41) {
            lastAck = data[11];
            pendingAck = true;
        }
        if (data[0] == 1) {
            // The server answers the ping, so the link stays connected.
            pingReply[0] = 1;
            pingReply[1] = 0;
            std::memcpy(pingReply.data() + 2, data + 10, 8);
            pendingPing = true;
        }
        return true;
    }
    int ReceiveFrom(std::uint8_t* buffer, int, Endpoint* from) override {
        *from = kServer;
        if (!once.empty()) {
            const auto d = once.front();
            once.erase(once.begin());
            std::memcpy(buffer, d.data(), d.size());
            return static_cast<int>(d.size());
        }
        if (pendingPing) {
            pendingPing = false;
            std::memcpy(buffer, pingReply.data(), pingReply.size());
            return static_cast<int>(pingReply.size());
        }
        if (pendingAck) {
            // The addressed player acknowledges at once.
            const std::uint8_t ack[] = {42, 1, lastAck};
            pendingAck = false;
            std::memcpy(buffer, ack, sizeof ack);
            return sizeof ack;
        }
        if (!inFrame || at >= frame.size()) {
            inFrame = false;
            return 0;
        }
        const auto& d = frame[at++];
        std::memcpy(buffer, d.data(), d.size());
        return static_cast<int>(d.size());
    }

  private:
    bool bound_ = false;
};

std::vector<std::uint8_t> LoginReply() {
    std::vector<std::uint8_t> r(protocol::kLoginReplySize, 0);
    r[0] = 10;
    protocol::WriteU32(r.data() + 2, 99);
    protocol::WriteI16(r.data() + 6, 1);
    protocol::WriteI16(r.data() + 8, 3);
    r[10] = 0;
    protocol::WriteU32(r.data() + 11,
                       protocol::ComputeChecksum(r.data(), 11, protocol::kDevelopmentChecksumKey));
    return r;
}

std::vector<std::vector<std::uint8_t>> RoomTraffic() {
    std::vector<std::vector<std::uint8_t>> frame;
    for (int sender = 1; sender < 16; ++sender) {
        std::vector<std::uint8_t> d{40, static_cast<std::uint8_t>(sender), 40};
        d.resize(3 + 40, 7);
        frame.push_back(d);
    }
    return frame;
}

void BM_ClientFrameWith16Players(benchmark::State& state) {
    engine::Log::SetConsoleOutput(false);
    engine::Engine::Reset();
    auto owned = std::make_unique<LoopSocket>();
    LoopSocket* socket = owned.get();
    Radio::ResetForTests(std::move(owned));
    socket->once.push_back(LoginReply());  // the login restores seat 0 of room 3
    const std::vector<std::uint8_t> device(32, 'b');
    Radio::Connect("127.0.0.1:36000", device);
    for (int i = 0; i < 3; ++i) engine::Engine::Step(1.0f / 60);
    socket->frame = RoomTraffic();
    socket->BeginFrame();
    engine::Engine::Step(1.0f / 60);  // the 15 remote players appear
    long long delivered = 0;
    for (int i = 1; i < 16; ++i)
        if (auto p = Radio::GetPlayer(i))
            p->OnReceived().Add([&delivered](const std::uint8_t*, std::uint8_t) { ++delivered; });

    BufferWriter carState(64);
    carState.AppendByte(12).AppendVector3({1, 2, 3}, 32.767f).AppendQuaternion({1, 0, 0, 0}, 3276.7f);
    int frame = 0;
    for (auto _ : state) {
        socket->BeginFrame();
        Radio::SendUnreliable(Target::Other, carState);
        if (++frame % 30 == 0) Radio::SendReliable(Target::Player, carState, 1);
        engine::Engine::Step(1.0f / 60);
    }
    state.counters["delivered_per_frame"] =
        static_cast<double>(delivered) / static_cast<double>(state.iterations());
    state.counters["connected"] = Radio::IsConnected() ? 1 : 0;
    Radio::ResetForTests();
    engine::Engine::Reset();
}
BENCHMARK(BM_ClientFrameWith16Players);

void BM_TransmitterFrameWith16Players(benchmark::State& state) {
    engine::Log::SetConsoleOutput(false);
    auto owned = std::make_unique<LoopSocket>();
    LoopSocket* socket = owned.get();
    Messenger messenger(std::move(owned));
    const std::vector<std::uint8_t> device(32, 'b');
    long long delivered = 0;
    messenger.Start(device, kServer, [&delivered](Error, std::int8_t, BufferReader& r, std::uint8_t n) {
        r.Advance(n);
        ++delivered;
    });
    socket->once.push_back(LoginReply());
    messenger.Login(nullptr);
    messenger.Update(1.0f / 60);
    socket->frame = RoomTraffic();
    BufferWriter carState(64);
    carState.AppendByte(12).AppendVector3({1, 2, 3}, 32.767f).AppendQuaternion({1, 0, 0, 0}, 3276.7f);
    for (auto _ : state) {
        socket->BeginFrame();
        messenger.SendUnreliable(Target::Other, carState, -1);
        messenger.Update(1.0f / 60);
    }
    state.counters["delivered_per_frame"] =
        static_cast<double>(delivered) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TransmitterFrameWith16Players);

}  // namespace

BENCHMARK_MAIN();
