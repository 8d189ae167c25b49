// The cars' realtime behaviour on real engine cars: what the local car sends and how often, and how a
// remote copy is fed, pulled, held in its garage slot and handed between garage and playground.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarBuilder.h"
#include "engine/vehicle/CarController.h"
#include "framework/network/NetPlayer.h"
#include "framework/network/Radio.h"
#include "game/cars/Car.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/SpawnPoint.h"
#include "game/online/RadioCar_Mine.h"
#include "game/online/RadioCar_Other.h"
#include "game/online/RoomPayloadRouter.h"
#include "game/online/RoomPayloads.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"
#include "tests/framework/network/FakeSocket.h"
#include "tests/framework/network/NetTestSupport.h"
#include "tests/game/gameplay/PlaySessionFakes.h"
#include "tests/support/AllocationCounter.h"

namespace game {
namespace {

using Dorvek::Network::BufferWriter;
using Dorvek::Network::MessageType;
using Dorvek::Network::NetPlayer;
using Dorvek::Network::Radio;
namespace P = RoomPayloads;

// Two paths run through this fixture. What the local car sends ends up in the fake socket behind
// `Radio`; what a remote player sends goes in through `Receive`, past the socket, to the router,
// the room logic and then the car. The session works on fake scenes and a fake car assembly, so a
// test reads its decisions from `calls` and from the assembly's counters.
class RadioCarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto s = std::make_unique<dorvek::test::FakeSocket>();
        // The raw pointer is taken before the move, because `Radio` owns the socket afterwards. It
        // goes stale when `TearDown` resets `Radio`. `cars` is held the same way and depends on
        // the session.
        socket = s.get();
        Radio::ResetForTests(std::move(s));
        session = std::make_unique<PlaySession>();
        auto assembly = std::make_unique<test::FakeCarAssembly>();
        cars = assembly.get();
        session->SetCarAssembly(std::move(assembly));
        session->SetGarage(&garage);
        session->SetPlayground(&playground);
    }
    // The session goes first, while the scenes it points to still exist. `Radio` and `PlayInfo`
    // are static, so without their resets the connection and the players pushed by one test would
    // show up in the next.
    void TearDown() override {
        session.reset();
        Radio::ResetForTests();
        PlayInfo::ResetForTests();
    }
    // The login reply is pushed between two steps: the connect is under way after the first, and
    // the second reads the reply. `index` becomes the local player's index, so 0 later gives the
    // name "Car_0". A failed ASSERT in here ends this helper, not the test that called it.
    void ConnectInRoom(std::int8_t index) {
        const std::vector<std::uint8_t> device(32, 'C');
        Radio::Connect("127.0.0.1:36000", device);
        engine::Engine::Step(0.05f);
        socket->Push(dorvek::test::LoginReply(9, 1, 2, index));
        engine::Engine::Step(0.05f);
        ASSERT_TRUE(Radio::IsConnected());
    }
    static void Steps(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(dt);
    }
    // Goes through the game's own writer, so the tests don't repeat the byte layout. The writer's
    // buffer is larger than the message, so just the first `Length()` bytes are copied out. Clutch
    // 128 comes back as 128 / 255 = 0.50196.
    static std::vector<std::uint8_t> Motion(glm::vec3 position, glm::vec3 velocity, std::uint8_t inputs) {
        BufferWriter w(64);
        P::Motion m;
        m.inputs = inputs;
        m.clutch = 128;
        m.position = position;
        m.velocity = velocity;
        P::WriteInPlaying(w, m);
        return {w.Bytes().begin(), w.Bytes().begin() + w.Length()};
    }
    // A remote player on index 5 and its copy's car, parked or driving.
    RadioCar_Other* RemoteCar(bool drivable, engine::Node* parent = nullptr) {
        // Each call replaces `remote` and adds one more entry to `PlayInfo::players`, so a test
        // that calls this twice has to take the first entry out itself.
        remote = std::make_shared<Player>();
        remote->net = std::make_shared<NetPlayer>();
        remote->net->SetId(5);
        remote->carModel->id = 1;
        PlayInfo::players.push_back(remote);
        engine::CarController* car = engine::CarBuilder::Build("Car", parent, {0, 0.4f, 0});
        car->SetCanControl(drivable);
        auto* sync = car->GetNode().AddComponent<RadioCar_Other>();
        sync->SetOwner(remote);
        router.Open(remote);  // as the room logic does when the player appears
        // The copy has to start before it is fed: a sample taken before its start is set aside.
        Steps(2);
        return sync;
    }

    dorvek::test::FakeSocket* socket = nullptr;
    std::unique_ptr<PlaySession> session;
    test::FakeCarAssembly* cars = nullptr;
    // Has to stay declared above the two scenes, which are constructed with it. Both write to this
    // one list, so it also shows the order of calls between garage and playground.
    std::vector<std::string> calls;
    test::FakeScene garage{"garage", calls};
    test::FakeScene playground{"playground", calls};
    PlayerPtr remote;
    // Raises the player's event directly, so the payload has been handled when this returns and no
    // engine step is needed. The size is passed as one byte: a payload over 255 bytes would have
    // its length wrapped.
    void Receive(const std::vector<std::uint8_t>& payload) {
        remote->net->OnReceived().Invoke(payload.data(), static_cast<std::uint8_t>(payload.size()));
    }
    // The one subscriber of remote payloads; `roomLogic` stands in for the room logic's handling.
    RoomPayloadRouter::Handler roomLogic;
    // The lambda looks at `roomLogic` when a payload arrives, so a test can set, change or clear
    // the handler after `Open`. The label is what the router's log lines begin with.
    RoomPayloadRouter router{
        "[RadioCarTest]", [this](const PlayerPtr& p, RadioMessageType t, Dorvek::Network::BufferReader& b) {
            if (roomLogic) roomLogic(p, t, b);
        }};
};

TEST_F(RadioCarTest, TheLocalCarSendsMotionFifteenTimesASecondAndItsModelEveryTwo) {
    ConnectInRoom(0);
    PlayInfo::player->net = Radio::PlayerShared();
    PlayInfo::player->carModel->id = 3;
    engine::CarController* car = engine::CarBuilder::Build("Car", nullptr, {0, 0.4f, 0});
    car->SetCanControl(true);
    car->SetThrottle(1.0f);
    auto* sync = car->GetNode().AddComponent<RadioCar_Mine>();
    sync->SetOwner(PlayInfo::player);
    EXPECT_EQ(car->GetNode().Name(), "Car_0");
    socket->ClearSent();
    auto countTypes = [&](std::vector<int>& types) {
        // Taking the datagrams empties the socket's list, so calling this every frame counts each
        // one once. In a datagram starting with 40, byte 10 is the target, byte 11 the payload
        // size and byte 12 the payload type: 10 for the model, 11 for parked, 12 for motion.
        for (auto& d : socket->TakeAllSent())
            if (d[0] == 40) {
                EXPECT_EQ(d[10], 0xFF);  // to the others
                types.push_back(d[12]);
                if (d[12] == 12) EXPECT_EQ(d[11], P::kInPlayingSize);
            }
    };
    std::vector<int> types;
    for (int i = 0; i < 205; ++i) {  // 4.1 s of 20 ms frames
        engine::Engine::Step(0.02f);
        countTypes(types);
        // A ping every 40 frames, or 0.8 s, keeps the connection alive while the server has
        // nothing else to say.
        if (i % 40 == 0) {
            socket->Push(dorvek::test::ServerDatagram(
                MessageType::Ping, 0, [](BufferWriter& w) { w.AppendLong(0).AppendLong(1).AppendByte(0); }));
        }
    }
    const auto count = [&](int t) { return std::count(types.begin(), types.end(), t); };
    // 4.1 s at 15 a second is 61.5. The margin of 2 takes up sends that fall on whole 20 ms
    // frames.
    EXPECT_NEAR(static_cast<double>(count(12)), 61.5, 2.0);
    EXPECT_EQ(count(10), 2);
    EXPECT_EQ(count(11), 0);

    // Parked: InGarage once a second, nothing else.
    car->SetCanControl(false);
    // `count` reads `types` by reference, so clearing the list is enough to start the parked phase
    // from zero.
    types.clear();
    for (int i = 0; i < 150; ++i) {
        engine::Engine::Step(0.02f);
        countTypes(types);
        if (i % 40 == 0) {
            socket->Push(dorvek::test::ServerDatagram(
                MessageType::Ping, 0, [](BufferWriter& w) { w.AppendLong(0).AppendLong(1).AppendByte(0); }));
        }
    }
    // 150 frames of 20 ms are 3 s, so about three messages; one more or less depends on where the
    // timer stood when the car was parked.
    EXPECT_NEAR(static_cast<double>(count(11)), 3.0, 1.0);
    EXPECT_EQ(count(12), 0);
}

TEST_F(RadioCarTest, ARemoteCopyTakesTheInputsAndIsPulledTowardsTheExtrapolatedPlacement) {
    RadioCar_Other* sync = RemoteCar(true);
    auto* controller = sync->GetNode().GetComponent<engine::CarController>();
    EXPECT_EQ(sync->GetNode().Name(), "Car_5");
    const auto payload = Motion({0, 0.4f, 0}, {10, 0, 0}, P::Throttle | P::Steer_Left | P::Direction_Forward);
    remote->net->OnReceived().Invoke(payload.data(), static_cast<std::uint8_t>(payload.size()));
    // Nothing steps between the payload and this line, so this is also the sample's time. Half a
    // second on, the target is 0 + 10 * 0.5 = 5 along x.
    const double received = engine::Time::GameTime();
    EXPECT_EQ(sync->Throttle().input, 1.0f);
    EXPECT_EQ(sync->Steer().input, -1.0f);
    EXPECT_EQ(sync->Direction(), 1);
    EXPECT_NEAR(sync->Clutch(), 0.50196f, 1e-4f);
    // 0.5 s later the pull aims at (5, 0.4, 0).
    EXPECT_NEAR(sync->Smoother().TargetPosition(received + 0.5).x, 5.0f, 0.01f);
    Steps(25);
    EXPECT_GT(sync->GetNode().GetTransform().Position().x, 1.0f);
    EXPECT_NEAR(controller->Throttle(), 1.0f, 1e-4f);
    EXPECT_LT(controller->Steer(), -0.9f);

    // Over 2 s without a sample: no correction, no inputs; the copy is left to its physics.
    Steps(80);
    EXPECT_FALSE(sync->Smoother().Fresh(engine::Time::GameTime()));
    // The 80 steps add 1.6 s to the earlier 0.5 s, so the sample is 2.1 s old. A copy that still
    // applied its inputs would overwrite this hand-set throttle within the next ten steps.
    controller->SetThrottle(0.25f);
    Steps(10);
    EXPECT_FLOAT_EQ(controller->Throttle(), 0.25f);
}

TEST_F(RadioCarTest, InputSmoothingRates) {
    // The order is input, then value: nothing pressed, but still at full throttle.
    RadioCarInputValue throttle{0.0f, 1.0f};
    throttle.Update((1.0f / 15.0f) * 3.0f);  // released: 15 per second down
    EXPECT_EQ(throttle.value, 0.0f);
    throttle.input = 1.0f;
    // Nine calls of 3/81 add up to 1/3. At three per unit, the rate the steering case below shows
    // (0.1 gives 0.3), each call adds 1/9 and the ninth arrives at 1.
    for (int i = 0; i < 9; ++i) throttle.Update((1.0f / 81.0f) * 3.0f);  // 9 per second up
    EXPECT_NEAR(throttle.value, 1.0f, 1e-5f);
    RadioCarInputValue steer{-1.0f, 0.0f};
    steer.Update(0.1f);
    EXPECT_NEAR(steer.value, -0.3f, 1e-6f);
}

TEST_F(RadioCarTest, AParkedCopyIsHeldInItsSlotAndGoesToThePlaygroundWhenItsOwnerDrives) {
    auto slot = engine::Node::Create("Slot");
    slot->GetTransform().SetLocalPosition({20, 0, 0});
    RadioCar_Other* sync = RemoteCar(false, slot.get());
    auto* controller = sync->GetNode().GetComponent<engine::CarController>();
    // Pushed out of place on purpose, in the slot's own space; a single step has to bring it back
    // to the slot's origin.
    sync->GetNode().GetTransform().SetLocalPosition({3, 0.4f, 2});
    Steps(1);
    EXPECT_NEAR(sync->GetNode().GetTransform().LocalPosition().x, 0.0f, 0.05f);
    EXPECT_NEAR(sync->GetNode().GetTransform().LocalPosition().z, 0.0f, 0.05f);
    EXPECT_EQ(controller->HandBrake(), 1.0f);
    EXPECT_EQ(controller->Throttle(), 0.0f);

    // Motion while parked here: from the menus the garage keeps it parked; once we play, the session
    // builds the car in the playground.
    const auto motion = Motion({0, 0.4f, 0}, {1, 0, 0}, P::Throttle);
    remote->net->OnReceived().Invoke(motion.data(), static_cast<std::uint8_t>(motion.size()));
    EXPECT_EQ(calls, (std::vector<std::string>{"car garage"}));
    EXPECT_EQ(controller->Throttle(), 0.0f);
    // Loading the playground is what makes the session count as playing, so the same payload now
    // leads to the playground instead of the garage.
    playground.Load();
    remote->net->OnReceived().Invoke(motion.data(), static_cast<std::uint8_t>(motion.size()));
    EXPECT_EQ(calls, (std::vector<std::string>{"car garage", "+playground", "car playground"}));

    // A driving copy whose owner parks again is taken away (the room logic rebuilds it in the garage).
    controller->SetCanControl(true);
    BufferWriter w(64);
    CarModel model;
    model.id = 1;
    P::WriteCarModel(w, RadioMessageType::InGarage, model);
    remote->net->OnReceived().Invoke(w.Bytes().data(), static_cast<std::uint8_t>(w.Length()));
    EXPECT_EQ(cars->destroyed, 1);

    // Bad motion changes nothing.
    auto bad = motion;
    // The low byte comes first, so 0x00 and 0x80 make 0x8000, the lowest signed 16-bit value. The
    // payload still carries `Throttle`, so had it been accepted the input below would be 1.
    bad[3] = 0x00;
    bad[4] = 0x80;  // -32768
    remote->net->OnReceived().Invoke(bad.data(), static_cast<std::uint8_t>(bad.size()));
    EXPECT_EQ(sync->Throttle().input, 0.0f);
}

TEST_F(RadioCarTest, AParkedCopyWhoseOwnerDrivesOffMovesToThePlaygroundAsTheSameCar) {
    auto playgroundNode = engine::Node::Create("Playground");
    // This real `Playground` hides the fixture's fake of the same name for the rest of the test.
    auto* playground = playgroundNode->AddComponent<Playground>();
    auto spawn = engine::Node::Create("Spawn", playgroundNode.get());
    spawn->GetTransform().SetPosition({100, 0.4f, 0});
    spawn->AddComponent<SpawnPoint>();
    playground->Load();  // we are playing: the spawn points are on
    auto slot = engine::Node::Create("Slot");
    slot->GetTransform().SetLocalPosition({20, 0, 0});
    // Parked as the garage parks a car of the remote player's model, and of another model.
    for (const int parkedModel : {1, 2}) {
        SCOPED_TRACE(parkedModel == 1 ? "same model" : "another model");
        RadioCar_Other* sync = RemoteCar(false, slot.get());
        engine::Node& node = sync->GetNode();
        auto* car = node.AddComponent<Car>();
        car->SetId(parkedModel);
        remote->car = engine::HandleOf(car);
        const int builtBefore = cars->built;

        const auto motion = Motion({100, 0.4f, 0}, {10, 0, 0}, P::Throttle | P::Direction_Forward);
        remote->net->OnReceived().Invoke(motion.data(), static_cast<std::uint8_t>(motion.size()));
        if (parkedModel == 1) {
            EXPECT_EQ(cars->built, builtBefore);
            EXPECT_EQ(node.Parent(), playground->carsParent.Get());
            EXPECT_EQ(node.Name(), "Car_5");
            EXPECT_TRUE(node.GetComponent<engine::CarController>()->CanControl());
            EXPECT_EQ(sync->Throttle().input, 1.0f);  // this payload already drives it
            Steps(3);
            // Three steps at speed 10 cover about 0.6, so the car should be near 100. The margin
            // is wide, but far from the slot at 20.
            EXPECT_NEAR(node.GetTransform().Position().x, 100.0f, 6.0f);
            EXPECT_EQ(RadioCar::Of(*remote), sync);
        } else {
            EXPECT_EQ(cars->built, builtBefore + 1);
            EXPECT_EQ(node.Parent(), slot.get());
            EXPECT_EQ(sync->Throttle().input, 0.0f);
        }
        engine::Destroy(&node);
        // The step lets the destroyed car go before the next round parks another in the same slot.
        Steps(1);
        PlayInfo::players.pop_back();
    }
}

TEST_F(RadioCarTest, EachPayloadIsJudgedOnceAndReachesTheRoomLogicBeforeTheCar) {
    RadioCar_Other* sync = RemoteCar(true);
    std::vector<std::string> heard;
    roomLogic = [&](const PlayerPtr& p, RadioMessageType type, Dorvek::Network::BufferReader&) {
        EXPECT_EQ(p, remote);
        // The suffix appears if the car already holds the throttle when the room logic is called,
        // so a plain "InPlaying" in `heard` proves the order.
        heard.push_back(RadioMessageTypeName(static_cast<std::uint8_t>(type)) +
                        std::string(sync->Throttle().input != 0.0f ? " after the car" : ""));
    };
    const auto motion = Motion({0, 0.4f, 0}, {1, 0, 0}, P::Throttle);
    auto wrapped = motion;
    wrapped[3] = 0x00;
    wrapped[4] = 0x80;  // -32768
    dorvek::test::LogRecorder log;
    Receive(wrapped);
    Receive({12, 0, 0});
    // One payload has a position out of range, the other is too short. If the car checked them
    // again for itself, there would be more than two lines.
    EXPECT_EQ(log.CountContaining("Dropped a payload"), 2) << "one line for each, from one judge";
    EXPECT_EQ(log.CountContaining("[RadioCarTest] Dropped a payload from player 5: "), 2);
    EXPECT_EQ(router.Dropped(), 2);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(sync->Throttle().input, 0.0f);

    Receive(motion);
    EXPECT_EQ(heard, std::vector<std::string>{"InPlaying"});
    EXPECT_EQ(sync->Throttle().input, 1.0f);
    EXPECT_EQ(log.CountContaining("Dropped a payload"), 2);

    // The steady stream of a driving car's motion allocates nothing on its way to the car.
    roomLogic = nullptr;
    // One payload goes through before counting starts, so anything set up on first use is left
    // out. The handler was cleared because it builds strings, which would be counted too.
    Receive(motion);
    dorvek::test::AllocationScope scope;
    for (int i = 0; i < 30; ++i) Receive(motion);
    EXPECT_EQ(scope.Count(), 0);
}

TEST_F(RadioCarTest, ACarBuiltWhileAPayloadIsHandledHearsFromTheNextOne) {
    // Set up by hand, as `RemoteCar` would build the car at once and here it must not exist until
    // the first payload is being handled.
    remote = std::make_shared<Player>();
    remote->net = std::make_shared<NetPlayer>();
    remote->net->SetId(5);
    remote->carModel->id = 1;
    PlayInfo::players.push_back(remote);
    router.Open(remote);
    RadioCar_Other* built = nullptr;
    roomLogic = [&](const PlayerPtr& p, RadioMessageType, Dorvek::Network::BufferReader&) {
        // The handler runs for the second payload as well and must not build a second car.
        if (built != nullptr) return;
        engine::CarController* car = engine::CarBuilder::Build("Car", nullptr, {0, 0.4f, 0});
        car->SetCanControl(true);
        built = car->GetNode().AddComponent<RadioCar_Other>();
        built->SetOwner(p);
    };
    const auto motion = Motion({0, 0.4f, 0}, {10, 0, 0}, P::Throttle);
    Receive(motion);
    ASSERT_NE(built, nullptr);
    // Its start would set aside a sample taken before it: it waits for the next payload.
    EXPECT_EQ(built->Throttle().input, 0.0f);
    Steps(2);
    Receive(motion);
    EXPECT_EQ(built->Throttle().input, 1.0f);
    EXPECT_TRUE(built->Smoother().Fresh(engine::Time::GameTime()));
}

}  // namespace
}  // namespace game
