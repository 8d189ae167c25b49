// The garage and the playground in one process, as the game has them: the real garage and playground
// scenes (both at the world's origin), real cars from the factory with their realtime behaviour, and
// remote players fed the payloads their games send. A player enters and leaves the playground again
// and again, sits in the garage while another drives, and shares the garage with a full room.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/ChaseCamera.h"
#include "framework/GameManager.h"
#include "framework/network/NetPlayer.h"
#include "game/account/TimeManager.h"
#include "game/cars/Car.h"
#include "game/cars/CarAssembly.h"
#include "game/cars/CarHud.h"
#include "game/cars/CarPilot.h"
#include "game/cars/Factory.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/MissionAudio.h"
#include "game/gameplay/MissionIndicator.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/PlaygroundLoader.h"
#include "game/gameplay/RewardLogic.h"
#include "game/garage/Garage.h"
#include "game/online/RadioCarSync.h"
#include "game/online/RoomPayloadRouter.h"
#include "game/online/RoomPayloads.h"
#include "game/profile/EconomyPopups.h"
#include "game/profile/Profile.h"
#include "game/profile/PurchaseLogic.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"
#include "tests/game/gameplay/PlaySessionFakes.h"

namespace game {
namespace {

namespace P = RoomPayloads;

class GarageAndPlaygroundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::Init();
        Dorvek::GameManager::ResetForTests();
        TimeManager::ResetForTests();
        TimeManager::SetDeviceClockForTests([this] { return clock; });
        Profile::ResetForTests();
        EconomyPopups::ResetForTests();
        EconomyPopups::openReward = [this](const RewardRequest&) { ++rewardPopups; };
        session = std::make_unique<PlaySession>();
        session->SetRoomChannel(std::make_unique<test::FakeRoom>());
        session->SetCarAssembly(std::make_unique<CarAssembly>());
        session->SetCarSync(&carSync);
        PurchaseLogic::UnlockCar(Factory::Cars::CreatBaseModel(0));
        garage = engine::Instantiate("Scenes/Garage");
        ASSERT_NE(Garage::instance, nullptr);
        // The game builds the playground on the first entry, as the game scene's loader does.
        loader = engine::Node::Create("Game");
        loader->AddComponent<PlaygroundLoader>();
        SetClock(MissionType::Soccer, 5);
        session->LoadGarage();
        Run(1.0);
        ASSERT_NE(Garage::LocalCar(), nullptr);
        // Heard by the playground's objects: while it is on.
        announcedToken = GameMissionLogic::OnNextMission().Add([this](const GameMission&) {
            if (Playground::instance() != nullptr && Playground::instance()->Loaded()) ++announced;
        });
    }
    void TearDown() override {
        GameMissionLogic::OnNextMission().Remove(announcedToken);
        Dorvek::GameManager::ResetForTests();
        remotes.clear();
        loader.reset();
        garage.reset();
        engine::Engine::Reset();
        session.reset();
        GameMissionLogic::ResetForTests();
        EconomyPopups::ResetForTests();
        Profile::ResetForTests();
        PlayInfo::ResetForTests();
        TimeManager::ResetForTests();
    }

    static void Run(double seconds) { engine::Engine::Advance(seconds, 0.02f); }
    // The server clock `into` seconds into the next run of `type`.
    void SetClock(MissionType type, int into) {
        for (const auto& m : GameMissionLogic::Missions())
            if (m.Type == type) clock = 1950LL * 1000 + m.StartTime + into;
    }
    void Enter() {
        PlayInfo::Reset(PlayInfo::Mode::FreeDrive, nullptr);
        session->UnloadGarage();
        session->LoadPlayground();
        Run(0.6);
    }
    void Leave() {
        session->UnloadPlayground();
        session->LoadGarage();
        Run(0.6);
    }

    // A remote player on seat `seat` with car `carId`, met as the room logic meets it.
    PlayerPtr AddRemote(int seat, int carId) {
        auto p = std::make_shared<Player>();
        p->net = std::make_shared<Dorvek::Network::NetPlayer>();
        p->net->SetId(static_cast<std::int8_t>(seat));
        p->meta.name = "Player " + std::to_string(seat);
        *p->carModel = *Factory::Cars::CreatBaseModel(carId);
        PlayInfo::players.push_back(p);
        remotes.push_back(p);
        router.Open(p);
        return p;
    }
    // What the room logic and the car's synchroniser (through the router) do with a payload of `p`.
    static void Deliver(const PlayerPtr& p, const Dorvek::Network::BufferWriter& w, int type) {
        p->ValidateCar(type);
        p->net->OnReceived().Invoke(w.Bytes().data(), static_cast<std::uint8_t>(w.Length()));
    }
    static void SendInGarage(const PlayerPtr& p) {
        Dorvek::Network::BufferWriter w(245);
        P::WriteCarModel(w, RadioMessageType::InGarage, *p->carModel);
        Deliver(p, w, Player::InGarage);
    }
    static void SendDriving(const PlayerPtr& p, glm::vec3 position, glm::vec3 velocity) {
        Dorvek::Network::BufferWriter w(245);
        P::Motion m;
        m.inputs = P::Throttle | P::Direction_Forward;
        m.position = position;
        m.velocity = velocity;
        P::WriteInPlaying(w, m);
        Deliver(p, w, Player::InPlaying);
    }

    static engine::Node* Parent(const PlayerPtr& p) {
        Car* car = p->car.Get();
        return car != nullptr ? car->GetNode().Parent() : nullptr;
    }
    static bool IsPlace(const engine::Node* node) {
        const auto& places = Garage::instance->otherCarParents;
        return node != nullptr &&
               std::any_of(places.begin(), places.end(), [&](const auto& h) { return h.Get() == node; });
    }
    // The name plate following `p`'s car, or nullptr.
    static CarHud* PlateOf(const PlayerPtr& p) {
        for (CarHud* hud : CarHud::All())
            if (hud->owner.lock() == p && !hud->GetNode().IsDestroyed()) return hud;
        return nullptr;
    }
    // The drawn extent of `car` on the floor: (min x, min z, max x, max z).
    static glm::vec4 Footprint(Car& car) {
        glm::vec4 box(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                      std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest());
        for (auto* r : car.GetNode().GetComponentsInChildren<engine::MeshRenderer>(false)) {
            const auto b = r->WorldBounds();
            if (b.Size() == glm::vec3(0.0f)) continue;  // nothing drawn
            box = {std::min(box.x, b.min.x), std::min(box.y, b.min.z), std::max(box.z, b.max.x),
                   std::max(box.w, b.max.z)};
        }
        return box;
    }

    std::int64_t clock = 0;
    int rewardPopups = 0;
    int announced = 0;
    engine::EventToken announcedToken = 0;
    RadioCarSync carSync;
    std::unique_ptr<PlaySession> session;
    std::shared_ptr<engine::Node> garage, loader;
    std::vector<PlayerPtr> remotes;
    RoomPayloadRouter router{"[GarageTest]", nullptr};
};

TEST_F(GarageAndPlaygroundTest, EnteringAndLeavingThreeTimesKeepsThePlaygroundOutOfTheMenus) {
    const auto& football =
        *std::find_if(GameMissionLogic::Missions().begin(), GameMissionLogic::Missions().end(),
                      [](const GameMission& m) { return m.Type == MissionType::Soccer; });
    for (int entry = 1; entry <= 3; ++entry) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        // The next match kicks off while we are in the menus; we join it.
        SetClock(MissionType::Soccer, 5);
        Run(1.0);
        announced = 0;
        Enter();
        Playground* playground = Playground::instance();
        ASSERT_NE(playground, nullptr);
        ASSERT_TRUE(playground->Loaded());
        EXPECT_TRUE(playground->carsParent->ActiveInHierarchy());
        ASSERT_NE(Playground::LocalCar(), nullptr);
        // Every entry hears the running match start once: its marker and the minimap's are there.
        EXPECT_EQ(announced, 1);
        ASSERT_NE(MissionIndicator::Current(), nullptr);
        EXPECT_EQ(MissionIndicator::Current()->missionType, MissionType::Soccer);

        // A goal, then home before the final whistle.
        PlayInfo::player->stats.soccer = 2;
        Run(0.6);
        ASSERT_GT(PlayInfo::player->stats.score, 0.0f);
        const int coins = Profile::Coins().value, gems = Profile::Gems().value, keys = Profile::Keys().value;
        const int sounds = MissionAudio::PlayedCount();
        Leave();
        EXPECT_FALSE(playground->Loaded());
        EXPECT_FALSE(playground->carsParent->ActiveInHierarchy());
        EXPECT_FALSE(playground->map->ActiveInHierarchy());
        EXPECT_FALSE(playground->carCamera->GetNode().ActiveInHierarchy());
        EXPECT_EQ(playground->carsParent->ChildCount(), 0u);
        EXPECT_NE(Garage::LocalCar(), nullptr);

        // The match ends while we are in the menus: no popup, no pay, no fanfare or whistle.
        clock = 1950LL * 1000 + football.EndTime + 2;
        Run(1.2);
        EXPECT_NE(GameMissionLogic::Current()->Type, MissionType::Soccer);
        EXPECT_EQ(rewardPopups, 0);
        EXPECT_EQ(Profile::Coins().value, coins);
        EXPECT_EQ(Profile::Gems().value, gems);
        EXPECT_EQ(Profile::Keys().value, keys);
        EXPECT_EQ(MissionAudio::PlayedCount(), sounds);
    }
    // Played to the end in the playground, the match still pays, with its popup and fanfare.
    SetClock(MissionType::Soccer, 5);
    Run(1.0);
    Enter();
    PlayInfo::player->stats.soccer = 2;
    Run(0.6);
    const int coins = Profile::Coins().value, sounds = MissionAudio::PlayedCount();
    clock = 1950LL * 1000 + football.EndTime + 2;
    Run(1.2);
    EXPECT_EQ(rewardPopups, 1);
    EXPECT_GT(Profile::Coins().value, coins);
    EXPECT_GT(MissionAudio::PlayedCount(), sounds);
}

TEST_F(GarageAndPlaygroundTest, ARemoteDriverNeverTouchesTheGarage) {
    Car* local = Garage::LocalCar();
    ASSERT_NE(local, nullptr);
    const glm::vec3 onStand = local->GetTransform().Position();
    PlayerPtr driver = AddRemote(3, 1);
    SendInGarage(driver);
    Run(0.5);
    ASSERT_TRUE(IsPlace(Parent(driver)));
    const glm::vec3 parked = driver->car->GetTransform().Position();

    // It drives round the playground's middle, which is where the stand is, for 6 s.
    for (int i = 0; i < 90; ++i) {
        const float t = static_cast<float>(i) / 15.0f;
        SendDriving(driver, {-20.0f + t * 6.0f, 0.5f, 0.0f}, {6.0f, 0.0f, 0.0f});
        Run(1.0 / 15);
    }
    EXPECT_LT(glm::distance(local->GetTransform().Position(), onStand), 0.03f);
    ASSERT_NE(driver->car.Get(), nullptr);
    EXPECT_TRUE(IsPlace(Parent(driver)));
    EXPECT_LT(glm::distance(driver->car->GetTransform().Position(), parked), 0.1f);
    // Parked: nobody at its wheel, and no name plate in front of the garage's camera.
    if (CarPilot* pilot = driver->car->Pilot()) EXPECT_FALSE(pilot->GetNode().ActiveInHierarchy());
    CarHud* plate = PlateOf(driver);
    ASSERT_NE(plate, nullptr);
    EXPECT_FALSE(plate->Shown());

    // We enter: its car drives in the playground, with its plate; we leave: it is parked again.
    Enter();
    SendDriving(driver, {-20.0f, 0.5f, 0.0f}, {6.0f, 0.0f, 0.0f});
    Run(0.2);
    EXPECT_EQ(Parent(driver), Playground::instance()->carsParent.Get());
    ASSERT_NE(PlateOf(driver), nullptr);
    EXPECT_TRUE(PlateOf(driver)->Shown());
    Leave();
    for (int i = 0; i < 15; ++i) {
        SendDriving(driver, {0.0f, 0.5f, 0.0f}, {6.0f, 0.0f, 0.0f});
        Run(1.0 / 15);
    }
    EXPECT_TRUE(IsPlace(Parent(driver)));
    local = Garage::LocalCar();
    ASSERT_NE(local, nullptr);
    EXPECT_LT(glm::distance(local->GetTransform().Position(), onStand), 0.03f);
}

TEST_F(GarageAndPlaygroundTest, AFullRoomParksEveryCarOnAPlaceOfItsOwn) {
    Car* local = Garage::LocalCar();
    ASSERT_NE(local, nullptr);
    const glm::vec3 onStand = local->GetTransform().Position();
    const int models = static_cast<int>(Factory::Cars::GetAll().size());
    // 15 others: some in their garages, some driving.
    for (int seat = 1; seat <= 15; ++seat) {
        PlayerPtr p = AddRemote(seat, seat % models);
        if (seat % 3 == 0) {
            SendDriving(p, {static_cast<float>(seat), 0.5f, 0.0f}, {0.0f, 0.0f, 5.0f});
        } else {
            SendInGarage(p);
        }
    }
    Run(3.0);
    std::vector<glm::vec4> boxes{Footprint(*local)};
    std::vector<const engine::Node*> places;
    for (const PlayerPtr& p : remotes) {
        SCOPED_TRACE(p->meta.name);
        ASSERT_NE(p->car.Get(), nullptr);
        ASSERT_TRUE(IsPlace(Parent(p)));
        places.push_back(Parent(p));
        const glm::vec3 at = p->car->GetTransform().Position();
        EXPECT_GT(glm::length(glm::vec2(at.x, at.z)), 5.0f);  // off the stand (3.4 m round)
        EXPECT_LT(glm::distance(at, Parent(p)->GetTransform().Position()), 0.5f);
        boxes.push_back(Footprint(*p->car));
    }
    std::sort(places.begin(), places.end());
    EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end());
    for (std::size_t a = 0; a < boxes.size(); ++a)
        for (std::size_t b = a + 1; b < boxes.size(); ++b) {
            const bool apart = boxes[a].z < boxes[b].x || boxes[b].z < boxes[a].x ||
                               boxes[a].w < boxes[b].y || boxes[b].w < boxes[a].y;
            EXPECT_TRUE(apart) << "cars " << a << " and " << b << " overlap";
        }
    EXPECT_LT(glm::distance(local->GetTransform().Position(), onStand), 0.03f);
}

}  // namespace
}  // namespace game
