// How far a remote car's copy is from where its owner really is. Two clients on real UDP sockets on
// 127.0.0.1 meet in a room of the real realtime server; each sits behind the seeded lossy link
// (LossySocket) with a fixed delay and jitter, so the path from the driving client to the watching
// one has a 150 ms round trip on average, 30 ms of jitter and the given loss. The driver goes at
// 20 m/s through a winding course and sends exactly what the game sends (InPlaying 15 times a
// second, the car model every 2 s); the watcher runs the copy's pull at every 50 Hz physics step,
// the plain one and the smoothed one side by side on the same samples, with the copy's own physics
// idealised as moving on with its velocity. Reported: median and 95th percentile of the distance
// between the copy and the driver's true position, and the bytes per second the driver sends.
// Targets: 5 % loss median <= 0.3 m and p95 <= 1.0 m; 30 % loss p95 <= 2 m.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "framework/network/BufferReader.h"
#include "framework/network/BufferWriter.h"
#include "framework/network/Messenger.h"
#include "game/cars/CarModel.h"
#include "game/online/RemoteCarSmoother.h"
#include "game/online/RoomPayloads.h"
#include "server/realtime/Server.h"
#include "tests/integration/realtime/LossySocket.h"

namespace {

using Dorvek::Network::BufferReader;
using Dorvek::Network::BufferWriter;
using Dorvek::Network::Error;
using Dorvek::Network::Target;
using Dorvek::Network::Internal::Endpoint;
using Dorvek::Network::Internal::Messenger;
using game::RemoteCarSmoother;
namespace P = game::RoomPayloads;

constexpr double kFrame = 0.005;   // link and client frames
constexpr double kPhysics = 0.02;  // the copy's physics step
constexpr double kSendInterval = 1.0 / 15.0;
constexpr double kDuration = 90.0;
constexpr double kWarmUp = 5.0;
constexpr float kSpeed = 20.0f;

// The simulated clock the messengers stamp their pings with, in milliseconds.
std::int64_t simMs = 0;
std::int64_t SimClock() {
    return simMs;
}

struct Truth {
    glm::vec3 position{0.0f};
    float heading = 0.0f;  // radians about +Y
    glm::vec3 Velocity() const { return kSpeed * glm::vec3(std::sin(heading), 0.0f, std::cos(heading)); }
    glm::quat Rotation() const { return glm::angleAxis(heading, glm::vec3(0, 1, 0)); }
    // Winding: a slow left loop with right-hand bends, up to 7 m/s^2 sideways.
    void Advance(double t, float dt) {
        const float yawRate = 0.12f + 0.23f * std::sin(static_cast<float>(t) * 0.9f);
        heading += yawRate * dt;
        position += Velocity() * dt;
    }
};

struct Figures {
    double median = 0, p95 = 0, payloadBytesPerSecond = 0, datagramBytesPerSecond = 0;
};

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

// Runs one course; returns the plain pull's figures and the smoothed one's.
std::pair<Figures, Figures> Run(double pathLoss, std::uint64_t seed) {
    dorvek::realtime::Config config;
    config.listen = {0x7F000001u, 0};
    config.rooms = 4;
    dorvek::realtime::Server server(config);
    server.GetCore().log = nullptr;
    std::string error;
    if (!server.Open(error)) {
        std::fprintf(stderr, "server: %s\n", error.c_str());
        return {};
    }
    const Endpoint endpoint{0x7F000001u, server.LocalAddress().port};

    // Each hop (the driver's link, the watcher's link) takes half the path: 37.5 ms each way on
    // average (30 ms + 0..15 ms), and loses what makes the path's loss.
    nettest::LinkQuality quality;
    quality.loss = 1.0 - std::sqrt(1.0 - pathLoss);
    quality.duplicate = 0.0;
    quality.baseDelayFrames = 6;
    quality.maxDelayFrames = 3;
    auto driverLink = std::make_unique<nettest::LossySocket>(seed, quality);
    auto watcherLink = std::make_unique<nettest::LossySocket>(seed * 31 + 7, quality);
    nettest::LossySocket* links[] = {driverLink.get(), watcherLink.get()};
    Messenger driver(std::move(driverLink));
    Messenger watcher(std::move(watcherLink));
    driver.SetClientClock(&SimClock);
    watcher.SetClientClock(&SimClock);

    double now = 0;
    RemoteCarSmoother plain(RemoteCarSmoother::Settings::Plain());
    RemoteCarSmoother smooth;
    BufferReader reader;
    auto onWatcher = [&](Error e, std::int8_t, BufferReader& r, std::uint8_t size) {
        if (e != Error::NoError || size != P::kInPlayingSize) return;
        reader.Reset(std::span<const std::uint8_t>(r.Bytes().data() + r.Posision(), size));
        if (reader.ReadByte() != 12) return;
        const P::Motion m = P::ReadInPlaying(reader);
        plain.Received(m.position, m.rotation, m.velocity, now);
        smooth.Received(m.position, m.rotation, m.velocity, now);
    };
    std::vector<std::uint8_t> id(32, 'd');
    driver.Start(id, endpoint, nullptr);
    std::fill(id.begin(), id.end(), 'w');
    watcher.Start(id, endpoint, onWatcher);

    auto frame = [&] {
        for (auto* link : links) link->Tick();
        server.RunOnce(0);
        driver.Update(static_cast<float>(kFrame));
        watcher.Update(static_cast<float>(kFrame));
        server.RunOnce(0);
        now += kFrame;
        simMs = static_cast<std::int64_t>(now * 1000.0);
    };
    // Seated together (the server fills its first room first).
    driver.Login(nullptr);
    watcher.Login(nullptr);
    for (int i = 0; i < 4000 && !(driver.Loggedin() && watcher.Loggedin()); ++i) frame();
    driver.JoinRoom(-1, nullptr);
    for (int i = 0; i < 4000 && driver.Room() < 0; ++i) frame();
    watcher.JoinRoom(-1, nullptr);
    for (int i = 0; i < 4000 && watcher.Room() < 0; ++i) frame();
    if (driver.Room() < 0 || driver.Room() != watcher.Room()) {
        std::fprintf(stderr, "the two clients did not meet in one room\n");
        return {};
    }

    Truth truth;
    RemoteCarSmoother::Body plainBody, smoothBody;
    plain.Reset(truth.position, truth.Rotation(), now);
    smooth.Reset(truth.position, truth.Rotation(), now);
    BufferWriter writer(245);
    game::CarModel model;
    model.id = 1;
    std::vector<double> plainErrors, smoothErrors;
    double sendClock = 0, physicsClock = 0, pingClock = 0;
    long long payloadBytes = 0, datagramBytes = 0;
    int sends = 0;
    const double start = now;
    while (now - start < kDuration) {
        const double t = now - start;
        truth.Advance(t, static_cast<float>(kFrame));
        sendClock += kFrame;
        if (sendClock >= kSendInterval) {
            sendClock -= kSendInterval;
            P::Motion m;
            m.inputs = P::InputFlags(1, 0, 0, 0, 0.3f, 1);
            m.clutch = P::ClutchByte(1.0f);
            m.position = truth.position;
            m.rotation = truth.Rotation();
            m.velocity = truth.Velocity();
            if (P::WriteInPlaying(writer, m)) {
                driver.SendUnreliable(Target::Other, writer, -1);
                payloadBytes += writer.Length();
                datagramBytes += writer.Length() + 12;
            }
            if (++sends % 30 == 0) {
                P::WriteCarModel(writer, game::RadioMessageType::CarModel, model);
                driver.SendUnreliable(Target::Other, writer, -1);
                payloadBytes += writer.Length();
                datagramBytes += writer.Length() + 12;
            }
        }
        pingClock += kFrame;
        if (pingClock >= 1.0) {
            pingClock = 0;
            watcher.SendPing([&](Error e, std::int64_t ping) {
                if (e == Error::NoError) smooth.SetPathDelay(static_cast<double>(ping) / 1000.0);
            });
        }
        frame();
        physicsClock += kFrame;
        if (physicsClock >= kPhysics - 1e-9) {
            physicsClock -= kPhysics;
            const float dt = static_cast<float>(kPhysics);
            // The copy's own physics, idealised: the plain copy moves on with the received velocity
            // (what driving it with the same inputs would roughly do), the smoothed one with its own.
            if (plain.Fresh(now)) plainBody.velocity = plain.ReceivedVelocity();
            plainBody.position += plainBody.velocity * dt;
            smoothBody.position += smoothBody.velocity * dt;
            plain.Step(dt, now, plainBody);
            smooth.Step(dt, now, smoothBody);
            if (t > kWarmUp) {
                plainErrors.push_back(glm::length(plainBody.position - truth.position));
                smoothErrors.push_back(glm::length(smoothBody.position - truth.position));
            }
        }
    }
    const double seconds = kDuration;
    Figures a, b;
    a.median = Percentile(plainErrors, 0.5);
    a.p95 = Percentile(plainErrors, 0.95);
    b.median = Percentile(smoothErrors, 0.5);
    b.p95 = Percentile(smoothErrors, 0.95);
    a.payloadBytesPerSecond = b.payloadBytesPerSecond = static_cast<double>(payloadBytes) / seconds;
    a.datagramBytesPerSecond = b.datagramBytesPerSecond = static_cast<double>(datagramBytes) / seconds;
    return {a, b};
}

void BM_RemoteCarError(benchmark::State& state) {
    const double loss = static_cast<double>(state.range(0)) / 100.0;
    std::pair<Figures, Figures> f;
    for (auto _ : state) f = Run(loss, 20261223u + static_cast<std::uint64_t>(state.range(0)));
    state.counters["plain_median_m"] = f.first.median;
    state.counters["plain_p95_m"] = f.first.p95;
    state.counters["smooth_median_m"] = f.second.median;
    state.counters["smooth_p95_m"] = f.second.p95;
    state.counters["payload_B_per_s"] = f.second.payloadBytesPerSecond;
    state.counters["datagram_B_per_s"] = f.second.datagramBytesPerSecond;
    std::printf(
        "loss %2.0f%%: plain median %.3f m p95 %.3f m | smoothed median %.3f m p95 %.3f m | "
        "%.1f payload B/s, %.1f datagram B/s per player\n",
        loss * 100, f.first.median, f.first.p95, f.second.median, f.second.p95,
        f.second.payloadBytesPerSecond, f.second.datagramBytesPerSecond);
}

BENCHMARK(BM_RemoteCarError)->Arg(5)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
