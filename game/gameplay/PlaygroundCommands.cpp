// Script and console commands for the playground: start a session, jump the mission clock, let the
// autopilot drive, and print the running statistics.
//   play free | play league     start a play session (free drive or the "total" league)
//   mission jump TYPE           the local mission clock to one second into TYPE ("Soccer")
//   drive-to X Z [SECONDS]      the local car drives to (X, Z); with SECONDS, waits until it is there
//   autopilot NAME [SECONDS]    a road by its mission name ("Offroad") in checkpoint order, or a task:
//                               ball, basket, bowling, coin, drift, jump, speed; with SECONDS, waits
//   autopilot stop              hands the car back to the controls
//   spawn                       the local car to its mission's spawn point
//   overview                    the playground camera looks down on the whole map (for pictures)
//   stats                       the mission, its time left and every player's statistics, one JSON line
// And `state State_Main` from the playground leaves it as the pause screen's Home does.
#include <memory>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/ChaseCamera.h"
#include "framework/GameManager.h"
#include "framework/console/FlowCommands.h"
#include "framework/console/ScriptCommands.h"
#include "game/gameplay/AutopilotPlans.h"
#include "game/gameplay/GameLogic_FreeDrive.h"
#include "game/gameplay/GameLogic_League.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/PlaygroundRoutes.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"

namespace game {

namespace {

std::string StatsJson() {
    engine::Json j;
    const GameMission* m = GameMissionLogic::Current();
    j["mission"] = m ? std::string(MissionTypeName(m->Type)) : std::string("none");
    j["remained"] = GameMissionLogic::RemainedTime();
    j["players"] = engine::Json::array();
    for (const auto& p : PlayInfo::players) {
        if (!p) continue;
        const PlayerStats& s = p->stats;
        j["players"].push_back({{"name", p->meta.Name()},
                                {"local", p == PlayInfo::player},
                                {"mission", std::string(MissionTypeName(s.mission))},
                                {"soccer", s.soccer},
                                {"basket", s.basket},
                                {"bowling", s.bowling},
                                {"collectible", s.collectible},
                                {"attack", s.attack},
                                {"drift", s.drift},
                                {"jump", s.jump},
                                {"speed", s.speed},
                                {"distance", s.distance},
                                {"checkpoints", s.checkpoints},
                                {"score", s.score},
                                {"Score", s.Score}});
    }
    return j.dump();
}

engine::Task<> WaitForLocalCar(Dorvek::ScriptCall& call, double seconds) {
    const double end = engine::Time::RealtimeSinceStartup() + seconds;
    while (Playground::LocalCar() == nullptr && engine::Time::RealtimeSinceStartup() < end)
        co_await engine::NextFrame();
    if (Playground::LocalCar() == nullptr) call.Fail("the local car did not arrive in the playground");
}

engine::Task<> Play(Dorvek::ScriptCall& call) {
    PlaySession* session = PlaySession::Active();
    if (session == nullptr || session->Playground() == nullptr)
        co_return call.Fail("no playground in this build");
    const std::string mode = call.Arg(0);
    if (mode == "free") {
        auto logic = std::make_shared<GameLogic_FreeDrive>();
        PlayInfo::Reset(PlayInfo::Mode::FreeDrive, logic);
        logic->OnStart();
    } else if (mode == "league") {
        auto logic = std::make_shared<GameLogic_League>("total");
        PlayInfo::Reset(PlayInfo::Mode::League, logic);
        logic->OnStart();
    } else {
        co_return call.Fail("play takes free or league, not " + mode);
    }
    co_await WaitForLocalCar(call, 10.0);
}
DORVEK_SCRIPT_COMMAND(Play, "play", "free|league", 1, 1, "starts a play session in the playground");

engine::Task<> Mission(Dorvek::ScriptCall& call) {
    if (call.Arg(0) != "jump") co_return call.Fail("mission takes: jump TYPE");
    for (int i = 0; i < MissionTypeCount; ++i) {
        const auto type = static_cast<MissionType>(i);
        if (MissionTypeName(type) != call.Arg(1)) continue;
        if (!GameMissionLogic::JumpTo(type)) co_return call.Fail("the schedule has no " + call.Arg(1));
        // Let the mission logic's next pass put it in force.
        const double end = engine::Time::RealtimeSinceStartup() + 3.0;
        while (engine::Time::RealtimeSinceStartup() < end &&
               (GameMissionLogic::Current() == nullptr || GameMissionLogic::Current()->Type != type))
            co_await engine::NextFrame();
        if (GameMissionLogic::Current() == nullptr || GameMissionLogic::Current()->Type != type)
            call.Fail("the mission logic did not enter " + call.Arg(1) + " (is the playground loaded?)");
        co_return;
    }
    call.Fail("unknown mission type " + call.Arg(1));
}
DORVEK_SCRIPT_COMMAND(Mission, "mission", "jump TYPE", 2, 2,
                      "moves the local mission clock to a mission's start");

engine::Task<> WaitForPilot(Dorvek::ScriptCall& call, engine::CarController& car, double seconds) {
    engine::Handle<engine::CarController> handle = engine::HandleOf(&car);
    const double end = engine::Time::RealtimeSinceStartup() + seconds;
    auto busy = [&handle] {
        engine::CarController* c = handle.Get();
        if (c == nullptr) return false;
        auto* task = c->GetNode().GetComponent<AutopilotTask>();
        if (task != nullptr && !task->Done()) return true;
        auto* pilot = c->GetNode().GetComponent<Autopilot>();
        return pilot != nullptr && pilot->Active();
    };
    while (busy() && engine::Time::RealtimeSinceStartup() < end) co_await engine::NextFrame();
    if (busy()) call.Fail("the autopilot was still driving after " + call.Arg(call.Count() - 1) + " s");
}

engine::Task<> DriveTo(Dorvek::ScriptCall& call) {
    auto x = call.Number(0);
    auto z = call.Number(1);
    auto wait = call.Number(2, 0.0);
    if (!x || !z || !wait) co_return;
    engine::CarController* car = Playground::LocalCar();
    if (car == nullptr) co_return call.Fail("no local car in the playground (play free first)");
    AutopilotPlans::DriveTo(*car, glm::vec3(static_cast<float>(*x), 0.0f, static_cast<float>(*z)));
    if (*wait > 0.0) co_await WaitForPilot(call, *car, *wait);
}
DORVEK_SCRIPT_COMMAND(DriveTo, "drive-to", "X Z [SECONDS]", 2, 3,
                      "the autopilot drives the local car to a point");

engine::Task<> AutopilotCommand(Dorvek::ScriptCall& call) {
    engine::CarController* car = Playground::LocalCar();
    if (car == nullptr) co_return call.Fail("no local car in the playground (play free first)");
    const std::string name = call.Arg(0);
    auto wait = call.Number(1, 0.0);
    if (!wait) co_return;
    if (name == "stop") {
        if (auto* task = car->GetNode().GetComponent<AutopilotTask>()) engine::Destroy(task);
        AutopilotPlans::On(*car).Release();
        co_return;
    }
    const bool road = PlaygroundRoutes::Get().Road(name) != nullptr;
    if (road ? !AutopilotPlans::Road(*car, name) : !AutopilotPlans::Task(*car, name))
        co_return call.Fail("no road or task named " + name);
    if (*wait > 0.0) co_await WaitForPilot(call, *car, *wait);
}
DORVEK_SCRIPT_COMMAND(AutopilotCommand, "autopilot",
                      "ROAD_NAME|ball|basket|bowling|coin|drift|jump|speed|stop [SECONDS]", 1, 2,
                      "the autopilot drives a road or a mission task");

engine::Task<> Spawn(Dorvek::ScriptCall& call) {
    engine::CarController* car = Playground::LocalCar();
    if (car == nullptr) co_return call.Fail("no local car in the playground (play free first)");
    Playground::MoveToSpawnPoint(*car);
    co_await engine::WaitRealtime(0.2);
}
DORVEK_SCRIPT_COMMAND(Spawn, "spawn", "", 0, 0, "puts the local car at its mission's spawn point");

engine::Task<> Overview(Dorvek::ScriptCall& call) {
    Playground* p = Playground::instance();
    engine::ChaseCamera* cam = p ? p->carCamera.Get() : nullptr;
    if (cam == nullptr) co_return call.Fail("no playground camera (play free first)");
    // The chase camera lets go; the view looks straight down on the whole map.
    cam->SetEnabled(false);
    // From this high the near plane moves out too, or the thin road surfaces would fight the ground.
    if (auto* lens = cam->GetNode().GetComponent<engine::Camera>()) lens->SetClipPlanes(300.0f, 2600.0f);
    engine::RenderSettings::FogDensity() = 0.0f;
    if (engine::Canvas* canvas = Dorvek::GameManager::Canvas()) canvas->GetNode().SetActive(false);
    cam->GetTransform().SetPositionAndRotation(glm::vec3(0.0f, 1050.0f, 0.0f),
                                               glm::quat(glm::radians(glm::vec3(90.0f, 0.0f, 0.0f))));
    co_await engine::WaitRealtime(0.3);
}
DORVEK_SCRIPT_COMMAND(Overview, "overview", "", 0, 0,
                      "the playground camera looks down on the whole map, without fog or screens");

engine::Task<> Stats(Dorvek::ScriptCall&) {
    engine::Log::Info("[Stats] " + StatsJson());
    co_return;
}
DORVEK_SCRIPT_COMMAND(Stats, "stats", "", 0, 0, "prints the mission and every player's statistics as JSON");

// The main menu asked for while the local player is in the playground: the session's own way home
// (unload the playground, load the garage, the menu with a fresh history), not the menu over the pitch.
bool LeavePlayFor(const std::string& state) {
    if (state != "State_Main") return false;
    PlaySession* session = PlaySession::Active();
    if (session == nullptr || session->Playground() == nullptr || !session->Playground()->Loaded())
        return false;
    auto logic = std::dynamic_pointer_cast<GameLogic_FreeDrive>(PlayInfo::logic);
    if (!logic) return false;
    logic->BackToMenu();
    return true;
}
const bool kLeavePlayInstalled = (Dorvek::FlowCommands::LeaveFor() = LeavePlayFor, true);

}  // namespace

}  // namespace game
