/*
 * Drives the local car from the shared control values and runs the screen's buttons. OnUpdate
 * refreshes the speed label each time, then calls FeedInputs unless an autopilot has the car. The
 * reset button goes through ResetCar, which picks between the last recorded place and the
 * mission's start. The pause button and Back share one path into the session's logic.
 */
#include "game/gameplay/State_Playing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/TemplateRefs.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/vehicle/CarController.h"
#include "framework/ui/UiShowHide.h"
#include "game/gameplay/Autopilot.h"
#include "game/gameplay/DesktopDriving.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/SpawnPoint.h"
#include "game/gameplay/SpawnPointGhost.h"
#include "game/gameplay/UiPlayingInput.h"
#include "game/session/PlayInfo.h"
#include "game/settings/ControlSettings.h"

namespace game {

DORVEK_COMPONENT(State_Playing);

void State_Playing::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "pauseButton", pauseButton);
    LinkRef(f, linker, "resetButton", resetButton);
    LinkRef(f, linker, "cameraButton", cameraButton);
    LinkRef(f, linker, "speedLabel", speedLabel);
}

void State_Playing::OnStart() {
    if (auto* b = pauseButton.Get()) Subscribe(b->OnClick(), [this] { Back(); });
    if (auto* b = cameraButton.Get()) Subscribe(b->OnClick(), [] { Playground::ChangeCamera(); });
    if (auto* b = resetButton.Get())
        Subscribe(b->OnClick(), [] {
            if (engine::CarController* car = Playground::LocalCar()) ResetCar(*car);
        });
    Dorvek::UiShowHide::ShowAll(GetNode());
}

// For example 2.5 gives "2" and 3.5 gives "4", under the default rounding mode.
std::string State_Playing::SpeedText(float kmh) {
    return std::to_string(static_cast<long long>(std::nearbyint(kmh)));
}

void State_Playing::FeedInputs(engine::CarController& car) {
    car.SetThrottle(ControlSettings::Throttle(UiPlayingInput::Throttle, UiPlayingInput::Brake));
    car.SetBrake(UiPlayingInput::Brake);
    // The three steering sources add up, so opposite presses cancel; the clamp keeps a button plus
    // a turned wheel within full lock, as 1.0 + 0.4 becomes 1.0.
    car.SetSteer(
        std::clamp(UiPlayingInput::Left + UiPlayingInput::Right + UiPlayingInput::Steer, -1.0f, 1.0f));
    car.SetHandBrake(UiPlayingInput::Handbrake);
    car.SetBoost(UiPlayingInput::Boost);
    // min() is the smallest positive normal float, so this asks whether boost is pressed at all.
    // It must follow the first SetThrottle, which would otherwise overwrite the full throttle.
    if (UiPlayingInput::Boost > std::numeric_limits<float>::min()) car.SetThrottle(1.0f);
    // Applied last, so what it sets on the car stands over the on-screen values.
    DesktopDriving::Apply(car);
}

void State_Playing::OnUpdate() {
    engine::CarController* car = Playground::LocalCar();
    if (car == nullptr) return;
    if (auto* label = speedLabel.Get()) label->SetText(SpeedText(car->Speed()));
    // A script's autopilot drives the car itself.
    if (!Autopilot::IsDriving(car->GetNode())) FeedInputs(*car);
}

// A score of 3 in a mission other than Basket or Soccer takes the first branch; a score of 0, a
// ball mission or no player takes the second. There the player's own mission picks the start, and
// the running one serves only without a player. A car still inside the start's square is left
// where it is.
void State_Playing::ResetCar(engine::CarController& car) {
    const GameMission* m = GameMissionLogic::Current();
    const MissionType type = m ? m->Type : MissionType::Free;
    const bool ballMission = type == MissionType::Basket || type == MissionType::Soccer;
    if (PlayInfo::player && PlayInfo::player->stats.score > 0.0f && !ballMission) {
        car.ResetToLastPosition();
        SpawnPointGhost::Start(car.GetNode());
    } else if (SpawnPoint::Validate(PlayInfo::player ? PlayInfo::player->stats.mission : type,
                                    car.GetTransform().Position())) {
        Playground::MoveToSpawnPoint(car);
    }
}

void State_Playing::Back() {
    // Without a session logic the press does nothing. The answer to the leave request is ignored
    // here.
    if (PlayInfo::logic) PlayInfo::logic->OnLeave([](bool) {});
}

}  // namespace game
