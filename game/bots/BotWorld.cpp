/*
 * Builds one room's playground inside that room's engine space and advances it a frame at a time.
 * What humans report between frames is stored, and Step turns it into decisions: it settles the
 * mission, refreshes the one situation_ that the brains share, gives out football roles when
 * soccer is on, steps the brains and lets the engine run last. The private helpers do not enter
 * the space themselves; they count on their caller having done so.
 */
#include "game/bots/BotWorld.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "framework/Core.h"
#include "game/account/TimeManager.h"
#include "game/bots/BotRoomChannel.h"
#include "game/cars/Car.h"
#include "game/cars/Factory.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/PlaygroundCars.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"

namespace game::bots {

BotWorld::BotWorld(int room) : room_(room) {
    // Entered before anything is built, because the statics used below (Playground::instance,
    // PlayInfo) belong to whichever space is current.
    engine::Space::Enter here(space_);
    engine::Engine::Init();
    // The mission clock reads its stored offset through the enciphered storage, whose key the game's
    // core settings provide; the process has no start-up phases to make them.
    Dorvek::Core::Instance();
    session_ = std::make_unique<PlaySession>();
    session_->SetRoomChannel(std::make_unique<BotRoomChannel>(room));
    // Nobody plays this room from here: its players are the bots alone.
    PlayInfo::player.reset();
    PlayInfo::players.clear();
    scene_ = engine::Instantiate("Scenes/Playground");
    Playground* playground = Playground::instance();
    if (!scene_ || playground == nullptr) {
        engine::Log::Error("[Bots] The playground scene did not load: room " + std::to_string(room) +
                           "'s bots stay parked");
        // The object stays usable after this: humanCars_ is empty, which is why later methods test
        // it.
        return;
    }
    // The map and the cars on without Playground::Load, which would build a car for the host.
    if (auto* map = playground->map.Get()) map->SetActive(true);
    if (auto* cars = playground->carsParent.Get()) cars->SetActive(true);
    // By name: the ball's header and the car factory's each declare an ITeleporter of their own.
    ball_ = engine::HandleOf(playground->GetNode().FindInDescendants("SoccerBall"));
    pitch_ = Pitch::FromRoutes();
    humanCars_ = std::make_unique<BotHumanCars>(&playground->GetNode());
    // Points at a member, which holds because a BotWorld can be neither copied nor moved. The
    // pitch was filled in above.
    situation_.pitch = &pitch_;
    engine::Log::Info("[Bots] Room " + std::to_string(room) + " has its playground");
}

// Released by hand while the space is entered, since the members' own destructors run after this
// body, when `here` has already ended. What uses the scene goes before the scene, and the session
// goes last.
BotWorld::~BotWorld() {
    engine::Space::Enter here(space_);
    humanCars_.reset();
    brains_.clear();
    scene_.reset();
    session_.reset();
    // The space itself (its nodes, bodies, routines and players) ends with the last member.
}

// Returns nullptr without leaving anything behind: the player joins PlayInfo::players only once
// its car and controller exist. The seat's parity gives the side, so seats 0 and 2 play on side 0
// and seat 3 on side 1. A seat must not be negative, as AssignFootballRoles indexes an array of
// two by the side.
BotBrain* BotWorld::AddBot(const BotIdentity& identity, BotSkill skill, int seat, std::uint32_t seed) {
    engine::Space::Enter here(space_);
    Playground* playground = Playground::instance();
    if (playground == nullptr || !playground->carsParent) return nullptr;
    auto player = std::make_shared<Player>();
    player->meta.name = identity.name;
    *player->carModel = identity.car;
    Car* car = Factory::Cars::Create(identity.car, playground->carsParent.Get());
    auto* controller = car != nullptr ? static_cast<engine::CarController*>(car->Controller()) : nullptr;
    if (controller == nullptr) {
        engine::Log::Error("[Bots] No car for " + identity.name + " (car id " +
                           std::to_string(identity.car.id) + ")");
        // A car without a controller was still added to the scene, so it has to be taken out
        // again.
        if (car != nullptr) engine::Destroy(&car->GetNode());
        return nullptr;
    }
    player->car = engine::HandleOf(car);
    PlaygroundCars::Adopt(player, car->GetNode());
    controller->SetCanControl(true);
    PlayInfo::players.push_back(player);
    brains_.push_back(std::make_unique<BotBrain>(player, *controller, skill, seat % 2, seed));
    BotBrain* brain = brains_.back().get();
    // Handed over before MoveToStart, so the brain already knows where the humans stood at the
    // last Step when it is placed.
    brain->SeeHumans(situation_.humans);
    brain->MoveToStart(MissionHere());
    return brain;
}

// A pointer that is not one of ours is ignored. The brain goes last because the player and the car
// are reached through it; the caller's pointer is dead afterwards.
void BotWorld::RemoveBot(BotBrain* brain) {
    auto it =
        std::find_if(brains_.begin(), brains_.end(), [brain](const auto& b) { return b.get() == brain; });
    if (it == brains_.end()) return;
    engine::Space::Enter here(space_);
    std::erase(PlayInfo::players, (*it)->GetPlayer());
    if (engine::CarController* car = (*it)->Car()) engine::Destroy(&car->GetNode());
    brains_.erase(it);
}

void BotWorld::SetServerTime(std::int64_t serverSeconds) {
    if (serverSeconds > 0) TimeManager::SyncTimer(serverSeconds);
}

void BotWorld::SeeHumanCar(int seat, const glm::vec3& position, const glm::quat& rotation,
                           const glm::vec3& velocity, double now) {
    // Restarts the parking countdown read by Step: motion heard at 10.0 keeps the bots playing
    // until just before 13.0.
    lastHumanDrive_ = now;
    engine::Space::Enter here(space_);
    if (humanCars_) humanCars_->See(seat, position, rotation, velocity, now);
}

void BotWorld::SeeHumanMission(int seat, MissionType mission, double now) {
    HumanReport& report = humans_[seat];
    // Only a change of mission restarts `since`; repeated reports leave it alone. A mission first
    // reported at 10.0 and again at 11.0 still counts from 10.0, so it can be followed from 12.5.
    if (report.mission != mission) report = HumanReport{mission, now};
}

void BotWorld::ForgetHuman(int seat) {
    humans_.erase(seat);
    engine::Space::Enter here(space_);
    if (humanCars_) humanCars_->Forget(seat);
}

MissionType BotWorld::Mission() const {
    engine::Space::Enter here(space_);
    return MissionHere();
}

// For callers already inside the space; Mission() is the entry from outside. With no current
// mission the room counts as Free.
MissionType BotWorld::MissionHere() const {
    const GameMission* m = GameMissionLogic::Current();
    return m != nullptr ? m->Type : MissionType::Free;
}

engine::RigidBody* BotWorld::Ball() const {
    engine::Node* node = ball_.Get();
    return node != nullptr ? node->GetComponent<engine::RigidBody>() : nullptr;
}

// Falls back to the pitch centre when the scene has no ball, so the situation holds a usable
// position either way.
glm::vec3 BotWorld::BallPosition() const {
    engine::Node* node = ball_.Get();
    return node != nullptr ? node->GetTransform().Position() : pitch_.centre;
}

// Takes the first report, in seat order, that differs from our mission and has stood long enough.
// The loop ends there whether or not the jump worked, so a call tries one jump at most. A human
// still waiting for players is not followed.
void BotWorld::FollowHumans(double now) {
    const MissionType ours = MissionHere();
    for (const auto& [seat, report] : humans_) {
        if (report.mission == ours || report.mission == MissionType::WaitForPlayers) continue;
        if (now - report.since < kFollowAfter) continue;
        if (GameMissionLogic::JumpTo(report.mission)) {
            engine::Log::Info("[Bots] Room " + std::to_string(room_) + " follows the player on seat " +
                              std::to_string(seat) + " to " + std::string(MissionTypeName(report.mission)));
            GameMissionLogic* clock =
                Playground::instance()
                    ? Playground::instance()->GetNode().GetComponentInChildren<GameMissionLogic>(true)
                    : nullptr;
            // Applied at once, because Step reads the mission right after this call and hands it
            // to the brains for the same frame.
            if (clock != nullptr) clock->UpdateMissionNow();
        }
        return;
    }
}

// Players and roles are matched to brains_ by index, so a bot without a car still needs an entry;
// it is put a million metres out on each axis, far from any play. Wings are numbered per side: two
// wings on side 0 get 0 and 1, and the first on side 1 gets 0 again.
void BotWorld::AssignFootballRoles() {
    std::vector<FootballPlayer> players;
    for (const auto& brain : brains_) {
        engine::CarController* car = brain->Car();
        players.push_back({car != nullptr ? car->GetTransform().Position() : glm::vec3(1e6f), brain->Side()});
    }
    const auto roles = AssignRoles(players, situation_.ball, pitch_);
    int wings[2] = {0, 0};
    for (std::size_t i = 0; i < brains_.size(); ++i) {
        const int side = brains_[i]->Side();
        brains_[i]->SetFootballRole(roles[i], roles[i] == FootballRole::Wing ? wings[side]++ : 0);
    }
}

void BotWorld::Step(double now, float dt) {
    engine::Space::Enter here(space_);
    // lastHumanDrive_ starts at -100, so a host clock starting at 0 does not pass for recent
    // driving: 0 - (-100) is well over the 3 seconds.
    playing_ = alwaysPlaying_ || now - lastHumanDrive_ < kParkAfter;
    FollowHumans(now);
    const MissionType mission = MissionHere();
    const GameMission* current = GameMissionLogic::Current();
    situation_.mission = mission;
    situation_.playing = playing_;
    situation_.ball = BallPosition();
    // Both lists are rebuilt every frame, bots first and then humans, so a removed car leaves no
    // trace in them.
    situation_.cars.clear();
    situation_.humans.clear();
    for (const auto& brain : brains_) {
        if (engine::CarController* car = brain->Car())
            situation_.cars.push_back({car->GetTransform().Position(),
                                       car->Body() != nullptr ? car->Body()->Velocity() : glm::vec3(0.0f)});
        // The mission clock keeps only the local player's score (the room has none): each bot's is kept
        // here the same way.
        PlayerStats& stats = brain->GetPlayer()->stats;
        stats.mission = mission;
        if (current != nullptr && current->IsCompetitable()) stats.UpdateScoreValue();
    }
    if (humanCars_) {
        // Stepped before the poses are read, so the brains get this frame's human cars.
        humanCars_->Step(now);
        for (const auto& pose : humanCars_->Poses()) {
            situation_.cars.push_back({pose.position, pose.velocity});
            situation_.humans.push_back(pose.position);
        }
    }
    if (mission == MissionType::Soccer) AssignFootballRoles();
    // The brains run on the space's game clock, while the parking and following above use the
    // host's `now`.
    const double gameTime = engine::Time::GameTime();
    for (const auto& brain : brains_) brain->Step(gameTime, dt, situation_);
    // Last, so the frame is simulated with the controls the brains have just set.
    engine::Engine::Step(dt);
}

}  // namespace game::bots
