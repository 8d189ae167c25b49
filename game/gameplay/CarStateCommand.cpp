// The script command "car-state": the local car's speed and place as one JSON line on standard
// output, so scripted checks can see what the controls did to it.
#include <cstdio>

#include "engine/core/Json.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"
#include "framework/console/ScriptCommands.h"
#include "game/gameplay/Playground.h"

namespace game {
namespace {

engine::Task<> CarState(Dorvek::ScriptCall& call) {
    engine::CarController* car = Playground::LocalCar();
    if (!car) co_return call.Fail("there is no local car (start play first)");
    const glm::vec3 p = car->GetNode().GetTransform().Position();
    engine::Json j = {{"speedKmh", car->Speed()},
                      {"position", {p.x, p.y, p.z}},
                      {"throttle", car->Throttle()},
                      {"steer", car->Steer()}};
    std::printf("%s\n", j.dump().c_str());
    std::fflush(stdout);
}
DORVEK_SCRIPT_COMMAND(CarState, "car-state", "", 0, 0, "prints the local car's speed and position as JSON");

}  // namespace
}  // namespace game
