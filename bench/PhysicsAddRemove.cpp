// Cost of a remote car joining and leaving the physics world mid-session: one car (chassis body,
// colliders, trigger sensor, wheels) with a jointed part (a hinged tailgate body) is added and brought
// into the world, then destroyed and taken out, in worlds that already hold 0, 16 and 64 such cars.
// The cost must not grow with what the world holds: "add_us" and "remove_us" should stay flat. (Reading
// node poses before the next step or query is per-frame work over every body and is not counted.)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "engine/vehicle/CarBuilder.h"
#include "engine/vehicle/CarController.h"

namespace {

using Clock = std::chrono::steady_clock;

void BuildGround() {
    auto n = engine::Node::Create("Ground");
    auto* box = n->AddComponent<engine::BoxCollider>();
    box->size = {800.0f, 1.0f, 800.0f};
    n->GetTransform().SetPosition({0.0f, -0.5f, 0.0f});
}

// A car and its hinged tailgate, both roots (the tailgate is its own body).
engine::Node* AddCar(int index, engine::Node** tailgate) {
    const float a = 0.37f * static_cast<float>(index);
    const glm::vec3 at{std::cos(a) * (20.0f + index), 0.0f, std::sin(a) * (20.0f + index)};
    engine::CarController* car = engine::CarBuilder::Build("car", nullptr, at);
    engine::Node& carNode = car->GetNode();
    auto gate = engine::Node::Create("tailgate");
    gate->GetTransform().SetPosition(at + glm::vec3(0.0f, 0.8f, -2.2f));
    auto* body = gate->AddComponent<engine::RigidBody>();
    body->SetMass(15.0f);
    gate->AddComponent<engine::BoxCollider>()->size = {1.4f, 0.6f, 0.05f};
    auto* hinge = gate->AddComponent<engine::ConfigurableJoint>();
    hinge->connectedBody = engine::HandleOf(carNode.GetComponent<engine::RigidBody>());
    hinge->anchor = {0.0f, 0.3f, 0.0f};
    hinge->angularYMotion = engine::JointMotion::Locked;
    hinge->angularZMotion = engine::JointMotion::Locked;
    hinge->Rebuild();
    *tailgate = gate.get();
    return &carNode;
}

void BM_AddAndRemoveOneCar(benchmark::State& state) {
    engine::Log::SetConsoleOutput(false);
    engine::Engine::Reset();
    BuildGround();
    const int resident = static_cast<int>(state.range(0));
    engine::Node* gate = nullptr;
    for (int i = 0; i < resident; ++i) AddCar(i, &gate);
    const float dt = engine::Time::FixedDeltaTime();
    for (int i = 0; i < 20; ++i) engine::Engine::Step(dt);  // settled, with contacts
    double addSeconds = 0.0, removeSeconds = 0.0;
    long long rounds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        engine::Node* car = AddCar(resident, &gate);
        engine::Physics::ApplyStructureChanges();
        auto t1 = Clock::now();
        engine::Destroy(car);
        engine::Destroy(gate);
        engine::World::ProcessDestroyQueue();
        engine::Physics::ApplyStructureChanges();
        auto t2 = Clock::now();
        addSeconds += std::chrono::duration<double>(t1 - t0).count();
        removeSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++rounds;
    }
    state.counters["add_us"] = rounds > 0 ? addSeconds / static_cast<double>(rounds) * 1e6 : 0.0;
    state.counters["remove_us"] = rounds > 0 ? removeSeconds / static_cast<double>(rounds) * 1e6 : 0.0;
    state.counters["bodies"] = engine::Physics::BodyCount();
    engine::Engine::Reset();
}
BENCHMARK(BM_AddAndRemoveOneCar)->Arg(0)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
