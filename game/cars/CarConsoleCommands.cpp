// The cars' console commands: a showroom view of any car, repainting the car on show (or the player's),
// and a crash into a wall.
#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/Node.h"
#include "framework/console/ConsoleCommands.h"
#include "game/cars/Car.h"
#include "game/cars/CarCrash.h"
#include "game/cars/CarShowroom.h"
#include "game/cars/Factory.h"
#include "game/session/PlayInfo.h"
#include "game/session/Player.h"

namespace game {
namespace {

// Far from every scene, so the console's stage never meets the garage or the playground.
const glm::vec3 kStagePlace{5000.0f, 0.0f, 5000.0f};

// Made on first use and shared by all three commands: it holds whichever stage is up, the showroom
// or the crash yard.
engine::Handle<engine::Node>& StageRoot() {
    static engine::Handle<engine::Node> root;
    return root;
}

// Filled by CarShow alone. While the crash yard is up, StageRoot is set but this stays empty.
CarShowroom::Stage& ShowStage() {
    static CarShowroom::Stage stage;
    return stage;
}

// Clears the handle and the stage record together, so CarPaint can't reach a car whose stage was
// destroyed.
void ClearStage() {
    if (engine::Node* n = StageRoot().Get()) engine::Destroy(n);
    StageRoot() = {};
    ShowStage() = {};
}

// Without a player, a car model or an id of 0 or more, falls back to a base model of car 0.
CarModelPtr PlayerModel() {
    if (PlayInfo::player && PlayInfo::player->carModel && PlayInfo::player->carModel->id >= 0)
        return PlayInfo::player->carModel;
    return Factory::Cars::CreatBaseModel(0);
}

void CarShow(int id) {
    // Checked before ClearStage, so a wrong id leaves the present show standing.
    if (!Factory::Cars::Exist(id)) {
        engine::Log::Error("[Car] No car " + std::to_string(id) + " (the line-up has " +
                           std::to_string(Factory::Cars::GetAll().size()) + ")");
        return;
    }
    ClearStage();
    auto model = Factory::Cars::CreatBaseModel(id);
    CarShowroom::Stage stage = CarShowroom::Build(*model, kStagePlace);
    if (!stage.car) return;
    stage.camera->SetDepth(50.0f);
    // Keeps the stage through scene loads, so a later paint or crash command still finds it.
    engine::DontDestroyOnLoad(stage.root.get());
    StageRoot() = engine::HandleOf(stage.root.get());
    ShowStage() = stage;
    engine::Log::Info("[Car] Showing car " + std::to_string(id) + " (" + Factory::Cars::GetName(id) + ")");
}
DORVEK_CONSOLE_COMMAND(CarShow, "car", "show", "", "id");

void CarPaint(int body, int glass, int light, int shadow, int rim, int wheel, int vinyl, int vinylColor) {
    // During a crash the stage has no car, so the paint goes to the player's car.
    Car* car = StageRoot() ? ShowStage().car : nullptr;
    if (!car && PlayInfo::player) car = PlayInfo::player->car.Get();
    if (!car) {
        engine::Log::Error("[Car] No car to paint: show one first (car show ID)");
        return;
    }
    // Clamped before narrowing: 300 becomes 255, where a bare cast would wrap to 44, and -5
    // becomes 0.
    auto byte = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    // Starts from a fresh record, not the car's present one; whatever the eight arguments don't
    // set keeps its default.
    CarCustomization c;
    c.bodyMaterialId = byte(body);
    c.glassMaterialId = byte(glass);
    c.lightColorId = byte(light);
    c.shadowColorId = byte(shadow);
    c.rimColorId = byte(rim);
    c.wheelId = byte(wheel);
    c.vinylId = byte(vinyl);
    c.vinylColorId = byte(vinylColor);
    car->SetCostumization(c);
    engine::Log::Info("[Car] Painted car " + std::to_string(car->Id()));
}
DORVEK_CONSOLE_COMMAND(CarPaint, "car", "paint", "", "body", "glass", "light", "shadow", "rim", "wheel",
                       "vinyl", "vinylColor");

void CarCrashCommand() {
    ClearStage();
    auto yard = engine::Node::Create("Crash Yard");
    // Placed before Begin, which builds the road, wall and car below this node.
    yard->GetTransform().SetPosition(kStagePlace);
    engine::DontDestroyOnLoad(yard.get());
    StageRoot() = engine::HandleOf(yard.get());
    yard->AddComponent<CarCrash>()->Begin(*PlayerModel(), true);
    engine::Log::Info("[Car] Crash: driving into the wall until a panel falls off");
}
DORVEK_CONSOLE_COMMAND(CarCrashCommand, "car", "crash", "Drive the car into a wall until a panel falls off");

}  // namespace
}  // namespace game
