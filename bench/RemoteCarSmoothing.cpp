// How far a remote car's copy is from where its owner really is, with everything real: both cars are
// the vehicle-physics car on a physics world with a rolling road, the owner's car is driven at
// 20 m/s by the autopilot round a winding loop and carries RadioCar_Mine, which sends through the
// game's Radio facade as it does in the game; the watcher is a second realtime client whose
// payloads reach the owner's NetPlayer as the facade's would, and the copy there carries
// RadioCar_Other, which drives it with the received inputs and pulls it at every physics step. Both
// clients meet in a room of the realtime server on 127.0.0.1, each behind the seeded lossy link
// (LossySocket): the path from the owner to the watcher has a 150 ms round trip on average, 30 ms of
// jitter and the given loss. The two cars do not collide with each other (the copy drives where the
// owner is). Reported: median and 95th percentile of the distance between the copy as shown and the
// owner's true position at every frame, the bytes per second the owner sends, and the owner's speed.
// Targets: 5 % loss median <= 0.3 m and p95 <= 1.0 m; 30 % loss p95 <= 2 m.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchRoad.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarBuilder.h"
#include "engine/vehicle/CarController.h"
#include "framework/network/BufferReader.h"
#include "framework/network/Messenger.h"
#include "framework/network/NetPlayer.h"
#include "framework/network/Radio.h"
#include "game/gameplay/Autopilot.h"
#include "game/online/RadioCar_Mine.h"
#include "game/online/RadioCar_Other.h"
#include "game/online/RoomPayloadRouter.h"
#include "game/online/RoomPayloads.h"
#include "game/session/PlayInfo.h"
#include "server/common/Protocol.h"
#include "server/realtime/Server.h"
#include "tests/integration/realtime/LossySocket.h"

namespace {

using Dorvek::Network::BufferReader;
using Dorvek::Network::Error;
using Dorvek::Network::NetPlayer;
using Dorvek::Network::Radio;
using Dorvek::Network::Internal::Endpoint;
using Dorvek::Network::Internal::Messenger;

// The link runs in 5 ms ticks; the game's frames take 3, 3 and 4 of them in turn (60 a second on
// average, uneven as real frames are), and both clients drain their sockets once a frame.
constexpr float kTick = 0.005f;
constexpr int kTicksPerFrame[3] = {3, 3, 4};
constexpr double kDuration = 90.0;
constexpr double kWarmUp = 8.0;
constexpr float kSpeedKmh = 72.0f;

// The watcher's messenger stamps its pings with the engine's real-time clock, as the facade does.
std::int64_t EngineClock() {
    return static_cast<std::int64_t>(engine::Time::RealtimeSinceStartup() * 1000.0);
}

// 600 m x 600 m of gently rolling road in 3 m cells, closed by walls.
void BuildRoad() {
    dorvek::bench::BuildClosedRoad("Road", 200, 3.0f);
}

// A winding loop: radius 110 m swinging by 45 m three times a lap, so bends of both hands with
// radii down to about 45 m (up to 9 m/s^2 sideways at 20 m/s), a waypoint every 8 m or so.
glm::vec3 CoursePoint(float a) {
    const float r = 120.0f + 25.0f * std::sin(3.0f * a);
    return {r * std::cos(a), 0.0f, r * std::sin(a)};
}
std::vector<glm::vec3> Course(int laps) {
    std::vector<glm::vec3> points;
    const int perLap = 90;
    for (int lap = 0; lap < laps; ++lap)
        for (int i = 1; i <= perLap; ++i) points.push_back(CoursePoint(6.2831853f * i / perLap));
    return points;
}

struct Figures {
    double median = 0, p95 = 0, payloadBytesPerSecond = 0, datagramBytesPerSecond = 0, meanSpeed = 0;
    bool ok = false;
};

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

// The owner's link, counting what the owner relays to the room (unreliable datagrams: the payload's
// size is the header's last byte) before the link loses any of it.
class CountingLink : public dorvek::test::LossySocket {
  public:
    using LossySocket::LossySocket;
    long long payloadBytes = 0, datagramBytes = 0;
    bool counting = false;

  protected:
    bool SendTo(const Endpoint& destination, const std::uint8_t* data, int size) override {
        namespace protocol = dorvek::protocol;
        if (counting && size > protocol::kUnreliableHeaderSize &&
            data[0] == static_cast<std::uint8_t>(protocol::MessageType::Unreliable)) {
            payloadBytes += data[protocol::kUnreliableHeaderSize - 1];
            datagramBytes += size;
        }
        return LossySocket::SendTo(destination, data, size);
    }
};

Figures Run(double pathLoss, std::uint64_t seed) {
    Figures figures;
    engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
    engine::Engine::Reset();
    engine::Physics::ResetForTests();
    engine::Physics::IgnoreLayerCollision(engine::Layers::Vehicles, engine::Layers::Vehicles);
    game::PlayInfo::ResetForTests();

    dorvek::realtime::Config config;
    config.listen = {0x7F000001u, 0};
    config.rooms = 4;
    // The run goes far faster than real time and the server's limits count real seconds.
    config.relaysPerSecond = config.relaysBurst = 1e7;
    dorvek::realtime::Server server(config);
    server.GetCore().log = nullptr;
    std::string error;
    if (!server.Open(error)) {
        std::fprintf(stderr, "server: %s\n", error.c_str());
        return figures;
    }
    const std::uint16_t port = server.LocalAddress().port;

    // Each hop (the owner's link, the watcher's link) takes half the path, each way: 30 ms plus
    // 0..15 ms, and loses what makes the path's loss.
    dorvek::test::LinkQuality quality;
    quality.loss = 1.0 - std::sqrt(1.0 - pathLoss);
    quality.duplicate = 0.0;
    quality.baseDelayFrames = 6;
    quality.maxDelayFrames = 3;
    auto ownerSocket = std::make_unique<CountingLink>(seed, quality);
    CountingLink* ownerLink = ownerSocket.get();
    auto watcherSocket = std::make_unique<dorvek::test::LossySocket>(seed * 31 + 7, quality);
    dorvek::test::LossySocket* links[] = {ownerSocket.get(), watcherSocket.get()};
    Radio::ResetForTests(std::move(ownerSocket));
    Radio::GetMessenger().SetClientClock(&EngineClock);
    Messenger watcher(std::move(watcherSocket));
    watcher.SetClientClock(&EngineClock);

    // The owner's record as the watcher's room logic keeps it. Its seat is set before the owner has
    // one, so it is somebody else's even though both clients share this process's facade.
    auto remote = std::make_shared<game::Player>();
    remote->net = std::make_shared<NetPlayer>();
    remote->net->SetId(15);
    remote->carModel->id = 1;
    game::PlayInfo::players.push_back(remote);
    auto onWatcher = [&](Error e, std::int8_t, BufferReader& r, std::uint8_t size) {
        if (e == Error::NoError) remote->net->CallReceived(r, size);
    };

    const std::vector<std::uint8_t> ownerDevice(32, 'd'), watcherDevice(32, 'w');
    Radio::Connect("127.0.0.1:" + std::to_string(port), ownerDevice);
    watcher.Start(watcherDevice, Endpoint{0x7F000001u, port}, onWatcher);
    // The watcher keeps its session alive as the facade does, with a ping a second.
    double nextPing = 0.0;
    int frames = 0;
    auto frame = [&] {
        if (engine::Time::RealtimeSinceStartup() >= nextPing && watcher.Loggedin()) {
            nextPing = engine::Time::RealtimeSinceStartup() + 1.0;
            watcher.SendPing(nullptr);
        }
        const int ticks = kTicksPerFrame[frames++ % 3];
        for (int i = 0; i < ticks; ++i) {
            for (auto* link : links) link->Tick();
            server.RunOnce(0);
        }
        engine::Engine::Step(kTick * static_cast<float>(ticks));
        watcher.Update(kTick * static_cast<float>(ticks));
        server.RunOnce(0);
    };
    // Seated together (the server fills its first room first).
    for (int i = 0; i < 4000 && !Radio::GetMessenger().Loggedin(); ++i) frame();
    Radio::JoinRoom(-1);
    for (int i = 0; i < 4000 && Radio::RoomId() < 0; ++i) frame();
    watcher.Login(nullptr);
    for (int i = 0; i < 4000 && !watcher.Loggedin(); ++i) frame();
    watcher.JoinRoom(-1, nullptr);
    for (int i = 0; i < 4000 && watcher.Room() < 0; ++i) frame();
    if (Radio::RoomId() < 0 || Radio::RoomId() != watcher.Room()) {
        std::fprintf(stderr, "the two clients did not meet in one room\n");
        Radio::ResetForTests();
        return figures;
    }
    for (int i = 0; i < 400; ++i) frame();  // a first ping measured

    BuildRoad();
    const glm::vec3 start = CoursePoint(0.0f) + glm::vec3(0, 0.6f, 0);
    const glm::vec3 ahead = CoursePoint(0.07f) - CoursePoint(0.0f);
    const glm::quat heading = glm::angleAxis(std::atan2(ahead.x, ahead.z), glm::vec3(0, 1, 0));

    game::PlayInfo::player->net = Radio::PlayerShared();
    game::PlayInfo::player->carModel->id = 1;
    engine::CarController* owner = engine::CarBuilder::Build("Owner", nullptr, start, heading);
    owner->SetCanControl(true);
    owner->GetNode().AddComponent<game::RadioCar_Mine>()->SetOwner(game::PlayInfo::player);
    game::Autopilot::Options drive;
    drive.maxSpeedKmh = kSpeedKmh - 6.0f;
    drive.cornerSpeedKmh = kSpeedKmh;
    drive.finalSpeedKmh = kSpeedKmh;
    owner->GetNode().AddComponent<game::Autopilot>()->Follow(Course(6), drive);

    engine::CarController* copy = engine::CarBuilder::Build("Copy", nullptr, start, heading);
    copy->SetCanControl(true);
    copy->GetNode().AddComponent<game::RadioCar_Other>()->SetOwner(remote);
    game::RoomPayloadRouter router("[Bench]", nullptr);
    router.Open(remote);

    std::vector<double> errors;
    double speedSum = 0;
    const double begin = engine::Time::GameTime();
    while (engine::Time::GameTime() - begin < kDuration) {
        frame();
        if (engine::Time::GameTime() - begin < kWarmUp) continue;
        ownerLink->counting = true;
        const glm::vec3 truth = owner->GetNode().GetTransform().Position();
        errors.push_back(glm::length(copy->GetNode().GetTransform().Position() - truth));
        if (auto* body = owner->GetNode().GetComponent<engine::RigidBody>())
            speedSum += glm::length(body->Velocity());
    }
    const double seconds = kDuration - kWarmUp;
    figures.median = Percentile(errors, 0.5);
    figures.p95 = Percentile(errors, 0.95);
    figures.payloadBytesPerSecond = static_cast<double>(ownerLink->payloadBytes) / seconds;
    figures.datagramBytesPerSecond = static_cast<double>(ownerLink->datagramBytes) / seconds;
    figures.meanSpeed = errors.empty() ? 0 : speedSum / static_cast<double>(errors.size());
    figures.ok = true;
    Radio::ResetForTests();
    game::PlayInfo::ResetForTests();
    engine::Engine::Reset();
    return figures;
}

void BM_RemoteCarError(benchmark::State& state) {
    const double loss = static_cast<double>(state.range(0)) / 100.0;
    Figures f;
    for (auto _ : state) f = Run(loss, 20261223u + static_cast<std::uint64_t>(state.range(0)));
    if (!f.ok) {
        state.SkipWithError("the run did not start");
        return;
    }
    state.counters["median_m"] = f.median;
    state.counters["p95_m"] = f.p95;
    state.counters["payload_B_per_s"] = f.payloadBytesPerSecond;
    state.counters["datagram_B_per_s"] = f.datagramBytesPerSecond;
    std::printf(
        "loss %2.0f%%: shown error median %.3f m, p95 %.3f m | %.1f payload B/s, %.1f datagram B/s per "
        "player | owner at %.1f m/s\n",
        loss * 100, f.median, f.p95, f.payloadBytesPerSecond, f.datagramBytesPerSecond, f.meanSpeed);
}

BENCHMARK(BM_RemoteCarError)->Arg(5)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
