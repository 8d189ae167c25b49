#include "game/gameplay/Playground.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Space.h"
#include "engine/render/Light.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/ChaseCamera.h"
#include "framework/audio/AudioManager.h"
#include "game/cars/Car.h"
#include "game/cars/CarPilot.h"
#include "game/gameplay/CarOwner.h"
#include "game/gameplay/FlatGeometry.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/MissionSounds.h"
#include "game/gameplay/PlaygroundCars.h"
#include "game/gameplay/RewardLogic.h"
#include "game/gameplay/SpawnPoint.h"
#include "game/gameplay/SpawnPointGhost.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"
#include "game/settings/QualityLevel.h"

namespace game {

DORVEK_COMPONENT(Playground);

namespace {
// One playground per engine space (the game's, or one room of the bot host).
engine::Handle<Playground>& Instance() {
    return engine::Space::Current().Local<engine::Handle<Playground>>();
}
}  // namespace

Playground* Playground::instance() {
    return Instance().Get();
}

engine::Event<>& Playground::OnFixedUpdateEvent() {
    struct FixedUpdate : engine::Event<> {};
    return engine::Space::Current().Local<FixedUpdate>();
}

void Playground::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    const std::string cars = f.value("carsParent", std::string());
    const std::string camera = f.value("carCamera", std::string());
    const std::string mapPath = f.value("map", std::string());
    // Paths below the playground's own node.
    linker.Defer([this, cars, camera, mapPath] {
        auto below = [this](const std::string& p) { return p.empty() ? nullptr : GetNode().Find(p); };
        carsParent = engine::HandleOf(below(cars));
        engine::Node* cam = below(camera);
        carCamera = engine::HandleOf(cam ? cam->GetComponent<engine::ChaseCamera>() : nullptr);
        map = engine::HandleOf(below(mapPath));
    });
}

void Playground::OnCreate() {
    Instance() = engine::HandleOf(this);
    if (!carsParent) carsParent = engine::HandleOf(engine::Node::Create("Cars", &GetNode()).get());
    SetSwitchedOn(false);
    if (PlaySession* session = PlaySession::Active()) session->SetPlayground(this);
}

void Playground::SetSwitchedOn(bool on) {
    // The garage shares the world's origin: between sessions nothing of the playground may move,
    // collide, draw or sound, and the mission schedule's payouts and fanfares are for players in it.
    if (auto* cars = carsParent.Get()) cars->SetActive(on);
    if (auto* cam = carCamera.Get()) cam->GetNode().SetActive(on);
    if (auto* m = map.Get()) m->SetActive(on);
    if (auto* reward = GetNode().GetComponent<RewardLogic>()) reward->SetEnabled(on);
    if (auto* sounds = GetNode().GetComponent<MissionSounds>()) sounds->SetEnabled(on);
}

void Playground::OnDestroy() {
    if (loaded_) QualityLevel::ApplyFrameRate(false);
    if (Instance().Get() == this) Instance() = {};
    if (PlaySession* session = PlaySession::Active())
        if (session->Playground() == this) session->SetPlayground(nullptr);
}

void Playground::OnFixedUpdate() {
    OnFixedUpdateEvent().Invoke("[Playground]");
}

engine::CarController* Playground::LocalCar() {
    Playground* p = instance();
    engine::Node* parent = p ? p->carsParent.Get() : nullptr;
    if (parent == nullptr) return nullptr;
    for (const auto& child : parent->Children()) {
        auto* owner = child->GetComponent<CarOwner>();
        if (owner != nullptr && CarOwner::IsLocal(owner->owner.lock().get())) return owner->Controller();
    }
    return nullptr;
}

void Playground::Load() {
    loaded_ = true;
    SetSwitchedOn(true);
    QualityLevel::ApplyFrameRate(true);
    // Daylight with a light haze that hides where the map ends.
    engine::RenderSettings::AmbientColor() = glm::vec3(0.42f, 0.46f, 0.52f);
    engine::RenderSettings::FogColor() = glm::vec3(0.74f, 0.85f, 0.96f);
    engine::RenderSettings::FogDensity() = 0.0011f;
    // Under the engine but not buried by it (at 0.15 it sat near -35 dBFS); it ducks further while a
    // competition's signal plays.
    Dorvek::AudioManager::PlayMusic("Game", Playground::MusicVolume);
    engine::CarController* car = LocalCar();
    if (car == nullptr && PlayInfo::player) car = PlaygroundCars::Create(PlayInfo::player);
    if (auto* cam = carCamera.Get()) {
        cam->GetNode().SetActive(true);
        cam->SetTarget(car ? &car->GetNode() : nullptr);
        cam->Snap();
    }
    if (car != nullptr) MoveToSpawnPoint(*car);
    // The mission objects were off (and deaf) since the clock last spoke: each entry hears the
    // running mission start, as if it had just begun.
    GameMissionLogic::AnnounceCurrent();
}

void Playground::Unload() {
    loaded_ = false;
    QualityLevel::ApplyFrameRate(false);
    Clear();
    SetSwitchedOn(false);
    // The score of a competition left behind is not ours any more: nothing is paid for it, and the
    // others rank us at nothing until we enter again.
    if (PlayInfo::player) PlayInfo::player->stats.Reset();
}

void Playground::Clear() {
    Playground* p = instance();
    if (p == nullptr) return;
    if (auto* cam = p->carCamera.Get()) cam->SetTarget(nullptr);
    if (auto* parent = p->carsParent.Get()) {
        const auto children = parent->Children();
        for (const auto& child : children) engine::Destroy(child.get());
    }
}

void Playground::ChangeCamera() {
    if (Playground* p = instance())
        if (auto* cam = p->carCamera.Get()) cam->NextViewMode();
}

void Playground::MoveToSpawnPoint(engine::CarController& car) {
    Playground* p = instance();
    if (p != nullptr && p->carsParent && car.GetNode().Parent() != p->carsParent.Get())
        car.GetNode().SetParent(p->carsParent.Get(), true);
    glm::vec3 position;
    glm::quat rotation;
    const MissionType mission = PlayInfo::player ? PlayInfo::player->stats.mission : MissionType::Free;
    if (FreeSpawnPlace(car, mission, position, rotation)) {
        car.Transport(position, rotation);
        SpawnPointGhost::Start(car.GetNode());
    }
    car.SetCanControl(true);
}

bool Playground::FreeSpawnPlace(const engine::CarController& car, MissionType mission, glm::vec3& position,
                                glm::quat& rotation, const std::vector<glm::vec3>& keepAwayFrom) {
    // The first of the start's places (front row first) with a car's room all round wins, else the
    // one with the most room; a start without places is drawn from a few times instead. Places near
    // `keepAwayFrom` (the humans, when a bot spawns) count as kAway metres nearer.
    constexpr int kDraws = 16;
    constexpr float kClear = 5.0f;
    constexpr float kAway = 8.0f;
    // A car already sent somewhere this frame counts where it is going: cars driven here that move to
    // the start together would otherwise all see the others where they left from.
    std::vector<glm::vec3> others;
    if (Playground* p = instance(); p != nullptr && p->carsParent)
        for (const auto& child : p->carsParent.Get()->Children()) {
            const auto* other = child->GetComponent<engine::CarController>();
            if (child.get() == &car.GetNode() || !child->ActiveInHierarchy() || other == nullptr) continue;
            const auto& going = other->PendingTransport();
            others.push_back(going ? going->position : child->GetTransform().Position());
        }
    auto roomAt = [&](const glm::vec3& at) {
        float room = std::numeric_limits<float>::max();
        for (const glm::vec3& o : others) room = std::min(room, glm::length(Flat(at - o)));
        for (const glm::vec3& o : keepAwayFrom) room = std::min(room, glm::length(Flat(at - o)) - kAway);
        return room;
    };
    const SpawnPoint* point = SpawnPoint::Choose(mission);
    std::vector<SpawnPoint::Place> places = point ? point->Places() : std::vector<SpawnPoint::Place>{};
    if (places.empty())
        for (int draw = 0; draw < kDraws; ++draw) {
            SpawnPoint::Place p;
            if (!SpawnPoint::Get(mission, p.position, p.rotation)) break;
            places.push_back(p);
        }
    bool found = false;
    float bestRoom = -std::numeric_limits<float>::max();
    for (const SpawnPoint::Place& p : places) {
        const float room = roomAt(p.position);
        if (room > bestRoom) {
            bestRoom = room;
            position = p.position;
            rotation = p.rotation;
            found = true;
        }
        if (room >= kClear) break;
    }
    return found;
}

void Playground::CreateOtherCar(Player& player) {
    // From the menus the session parks a driver's car in the garage instead (PlaySession).
    if (!loaded_) return;
    // The session's players are shared; find this one's pointer so the car keeps its owner.
    for (const auto& p : PlayInfo::players)
        if (p.get() == &player) {
            // Parked in the garage and now driving: that very car drives off, with its parts, paint
            // and name plate, rather than a second one being built. A car of another model is built
            // anew.
            if (Car* parked = player.car.Get();
                parked != nullptr && player.carModel && parked->Id() == player.carModel->id) {
                if (auto* controller = parked->GetNode().GetComponent<engine::CarController>();
                    controller != nullptr && !controller->CanControl()) {
                    PlaygroundCars::Adopt(p, parked->GetNode());
                    if (CarPilot* pilot = parked->Pilot()) pilot->GetNode().SetActive(true);
                    MoveToSpawnPoint(*controller);
                    return;
                }
            }
            if (engine::CarController* car = PlaygroundCars::Create(p)) car->SetCanControl(true);
            return;
        }
}

}  // namespace game
