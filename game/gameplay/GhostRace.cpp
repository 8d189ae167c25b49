#include "game/gameplay/GhostRace.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Space.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/GhostStore.h"
#include "game/gameplay/MissionCheckpoint.h"
#include "game/gameplay/Playground.h"
#include "game/session/PlayInfo.h"

namespace game {

DORVEK_COMPONENT(GhostRace);

namespace {

// The races of the current space's playground.
std::vector<GhostRace*>& Races() {
    struct Attached : std::vector<GhostRace*> {};
    return engine::Space::Current().Local<Attached>();
}

}  // namespace

void GhostRace::Attach(engine::Node& roadNode, MissionType mission) {
    if (!GhostStore::IsRoad(mission)) return;
    for (GhostRace* r : roadNode.GetComponents<GhostRace>())
        if (r->road == mission) return;
    roadNode.AddComponent<GhostRace>()->road = mission;
}

GhostRace* GhostRace::Of(MissionType mission) {
    for (GhostRace* r : Races())
        if (r->road == mission && !r->IsDestroyed()) return r;
    return nullptr;
}

void GhostRace::Passed(MissionType mission, std::int32_t number) {
    if (GhostRace* race = Of(mission)) race->OnPassed(number);
}

std::vector<GhostCar*> GhostRace::Ghosts() const {
    std::vector<GhostCar*> out;
    for (const auto& h : ghosts_)
        if (GhostCar* g = h.Get(); g != nullptr && !g->IsDestroyed()) out.push_back(g);
    return out;
}

void GhostRace::OnStart() {
    Races().push_back(this);
    Subscribe(GameMissionLogic::OnNextMission(), [this](const GameMission& next) {
        if (next.Type == road)
            Begin();
        else if (shown_)
            End();
    });
    if (const GameMission* m = GameMissionLogic::Current(); m != nullptr && m->Type == road) Begin();
}

void GhostRace::OnDestroy() {
    *alive_ = false;
    std::erase(Races(), this);
    ClearGhosts();
}

void GhostRace::Show(const dorvek::ghost::Record& record) {
    if (GhostCar* g = GhostCar::Create(record, nullptr)) {
        ghosts_.push_back(engine::HandleOf(g));
        // A ghost that turns up after the start still races from where the run stands.
        if (running_) g->Play(clock_);
    }
}

void GhostRace::Begin() {
    if (shown_) End();
    shown_ = true;
    running_ = false;
    const auto own = GhostStore::Load(road);
    if (own) Show(*own);
    const std::string ownBytes = own ? dorvek::ghost::Encode(*own) : std::string();
    std::weak_ptr<bool> alive = alive_;
    GhostStore::Download(
        road, [this, alive, ownBytes](std::optional<dorvek::ghost::Record> best, std::string nickname) {
            if (alive.expired() || !shown_ || !best) return;
            // The day's best may be the player's own run: one ghost of it is enough.
            if (dorvek::ghost::Encode(*best) == ownBytes) return;
            engine::Log::Info("[Ghost] racing the day's best run of " + std::string(MissionTypeName(road)) +
                              " by " + nickname);
            Show(*best);
        });
}

void GhostRace::End() {
    if (running_) Finish();
    ClearGhosts();
    shown_ = false;
}

void GhostRace::ClearGhosts() {
    for (GhostCar* g : Ghosts()) engine::Destroy(&g->GetNode());
    ghosts_.clear();
}

void GhostRace::OnPassed(std::int32_t number) {
    // A run is the local player's record: a room without one (the bot host's) keeps none.
    if (!PlayInfo::player) return;
    if (number == 0) {
        // The start gate again before the next one only restarts the clock.
        if (running_ && lastNumber_ > 0) return;
        running_ = true;
        clock_ = 0.0;
        lastNumber_ = 0;
        run_ = dorvek::ghost::Record{};
        run_.mission = static_cast<std::uint8_t>(road);
        if (PlayInfo::player && PlayInfo::player->carModel)
            run_.carId = static_cast<std::uint8_t>(std::max<int>(0, PlayInfo::player->carModel->id));
        Sample();
        if (!running_) return;
        endSample_ = 1;
        for (GhostCar* g : Ghosts()) g->Play();
        return;
    }
    if (!running_) return;
    lastNumber_ = number;
    // The sample after the gate closes the segment the car crossed it on.
    endSample_ = run_.samples.size() + 1;
    std::int32_t last = -1;
    for (const auto& child : GetNode().Children())
        if (child->GetComponent<MissionCheckpoint>() != nullptr) ++last;
    if (number >= last) {
        Sample();
        if (running_) Finish();
    }
}

void GhostRace::Sample() {
    engine::CarController* car = Playground::LocalCar();
    // A sample stands for its moment: without the car (the player left the playground) or after a jump
    // (the reset button) the rest of the record would be a lie, so the run is given up.
    if (car == nullptr) return Abandon("the car left the playground");
    const auto& t = car->GetTransform();
    const glm::vec3 p = t.Position();
    const glm::quat q = t.Rotation();
    if (!run_.samples.empty()) {
        const auto& last = run_.samples.back().position;
        if (glm::distance(p, glm::vec3(last[0], last[1], last[2])) >
            dorvek::ghost::kMaxSpeed / dorvek::ghost::kSamplesPerSecond)
            return Abandon("the car was put somewhere else");
    }
    run_.samples.push_back({{p.x, p.y, p.z}, {q.x, q.y, q.z, q.w}});
}

void GhostRace::Abandon(const char* why) {
    if (!running_) return;
    running_ = false;
    engine::Log::Info("[Ghost] the run of " + std::string(MissionTypeName(road)) + " is not kept: " + why);
}

void GhostRace::OnUpdate() {
    if (!running_) return;
    clock_ += engine::Time::DeltaTime();
    while (running_ &&
           clock_ * dorvek::ghost::kSamplesPerSecond >= static_cast<double>(run_.samples.size())) {
        Sample();
        if (run_.samples.size() >= dorvek::ghost::kMaxSamples) Finish();
    }
}

void GhostRace::Finish() {
    running_ = false;
    if (lastNumber_ <= 0) return;
    run_.samples.resize(std::min(endSample_, run_.samples.size()));
    run_.checkpoints = static_cast<std::uint8_t>(lastNumber_);
    if (GhostStore::Offer(run_)) GhostStore::Upload(run_);
}

}  // namespace game
