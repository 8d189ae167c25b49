/*
 * Runs the pause screen from opening to closing. OnStart wires the buttons, fills in the goal line
 * and stops the local car; both the home and resume buttons then end in Close, which differs only
 * by its flag. Close pops the screen and passes the flag to the active session, or to the static
 * OnClose when there is none. UiPauseButton sends its click to whichever state is on top.
 */
#include "game/gameplay/State_Pause.h"

#include "engine/assets/TemplateRefs.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/vehicle/CarController.h"
#include "framework/GameManager.h"
#include "framework/ui/LocalText.h"
#include "framework/ui/UiShowHide.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/UiPlayingMissionTitle.h"
#include "game/session/PlaySession.h"

namespace game {

DORVEK_COMPONENT(State_Pause);
DORVEK_COMPONENT(UiPauseButton);

std::function<void(bool)> State_Pause::OnClose;

// The handler is static, so it outlives this screen and stays in force until the next Setup
// replaces it.
State_Pause* State_Pause::Setup(std::function<void(bool)> onClose) {
    OnClose = std::move(onClose);
    return this;
}

void State_Pause::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "settingsButton", settingsButton);
    LinkRef(f, linker, "homeButton", homeButton);
    LinkRef(f, linker, "resumeButton", resumeButton);
    LinkRef(f, linker, "goal", goal);
}

void State_Pause::OnStart() {
    if (auto* b = settingsButton.Get())
        Subscribe(b->OnClick(), [] { Dorvek::GameManager::OpenState("State_Settings", false); });
    if (auto* b = homeButton.Get()) Subscribe(b->OnClick(), [this] { Close(true); });
    if (auto* b = resumeButton.Get()) Subscribe(b->OnClick(), [this] { Close(false); });
    // With no current mission the goal line falls back to the text for Free.
    if (auto* label = goal.Get()) {
        const GameMission* m = GameMissionLogic::Current();
        label->SetText(UiPlayingMissionTitle::GoalText(m ? m->Type : MissionType::Free));
    }
    if (engine::CarController* car = Playground::LocalCar()) {
        car->SetThrottle(0.0f);
        car->SetBoost(0.0f);
        car->SetHandBrake(1.0f);
    }
    Dorvek::UiShowHide::ShowAll(GetNode());
}

void State_Pause::Close(bool goHome) {
    // Back to the playing screen first; going home then replaces the whole stack.
    Dorvek::GameManager::Back(this);
    if (PlaySession* session = PlaySession::Active()) {
        // The copy keeps the callable alive while it runs, even if it calls Setup and so replaces
        // OnClose.
        session->ClosePause(goHome);
    } else if (auto handler = OnClose) {
        handler(goHome);
    }
}

void State_Pause::Back() {
    Close(false);
}

// On a node without a Button there is nothing to listen to, so the component removes itself.
void UiPauseButton::OnCreate() {
    engine::Button* b = GetNode().GetComponent<engine::Button>();
    if (b == nullptr) {
        engine::Destroy(this);
        return;
    }
    button = engine::HandleOf(b);
    // The top state is looked up at click time, so the button holds no pointer to a state that may
    // have closed.
    Subscribe(b->OnClick(), [] {
        if (Dorvek::GameState* top = Dorvek::GameManager::CurrentState()) top->Back();
    });
}

}  // namespace game
