/*
 * Shows at most one of the node's first four children as a banner, driven by a single polling
 * routine. Loop awaits MissionChanged when the mission is a new one, and otherwise Timer, which
 * awaits CountDown when few seconds remain. Since these are awaited one after another, banners do
 * not overlap, and polling pauses while one runs. ShowOnly switches the children, and ShownChild
 * reads the state back from the nodes instead of keeping a copy.
 */
#include "game/gameplay/UiPlayingMissionTitle.h"

#include "engine/assets/TemplateRefs.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/vehicle/CarController.h"
#include "framework/localization/Extensions.h"
#include "framework/localization/LocalKit.h"
#include "framework/ui/LocalText.h"
#include "game/gameplay/GameMissionLogic.h"
#include "game/gameplay/Playground.h"
#include "game/gameplay/SpawnPoint.h"
#include "game/session/PlayInfo.h"

namespace game {

DORVEK_COMPONENT(UiPlayingMissionTitle);

namespace {
// Answers false without a local car or player; otherwise SpawnPoint::Validate decides from the
// player's mission and the car's position.
bool CarAwayFromStart() {
    engine::CarController* car = Playground::LocalCar();
    if (car == nullptr || !PlayInfo::player) return false;
    return SpawnPoint::Validate(PlayInfo::player->stats.mission, car->GetTransform().Position());
}
}  // namespace

void UiPlayingMissionTitle::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "starting", starting);
    LinkRef(f, linker, "started", started);
    LinkRef(f, linker, "ending", ending);
    LinkRef(f, linker, "goal", goal);
    LinkRef(f, linker, "gotoButton", gotoButton);
}

std::string UiPlayingMissionTitle::GoalKey(MissionType type) {
    return "goal_" + std::string(MissionTypeName(type));
}

std::string UiPlayingMissionTitle::GoalText(MissionType type) {
    return Dorvek::Localization::Extensions::Persian(Dorvek::Localization::LocalKit::Get(GoalKey(type)));
}

// Picks the banner for r seconds left, or -1 for none. With r = 7 a Free mission shows nothing, as
// its limit is 5, while other running missions show the ending banner from 10 down to 1. Zero and
// below show nothing.
int UiPlayingMissionTitle::CountdownChild(const GameMission& m, std::int32_t r) {
    if (m.Type == MissionType::WaitForPlayers) return -1;
    if (m.Type == MissionType::Free) return r <= 5 && r > 0 ? StartingChild : -1;
    return r <= 10 && r > 0 ? EndingChild : -1;
}

int UiPlayingMissionTitle::ShownChild() const {
    for (std::size_t i = 0; i < GetNode().ChildCount() && i < 4; ++i)
        if (GetNode().Child(i)->ActiveSelf()) return static_cast<int>(i);
    return -1;
}

// Passing -1 matches no index and so hides all four. Children past the fourth are left alone.
void UiPlayingMissionTitle::ShowOnly(int child) {
    for (std::size_t i = 0; i < GetNode().ChildCount() && i < 4; ++i)
        GetNode().Child(i)->SetActive(static_cast<int>(i) == child);
}

void UiPlayingMissionTitle::OnStart() {
    if (auto* b = gotoButton.Get())
        Subscribe(b->OnClick(), [] {
            engine::CarController* car = Playground::LocalCar();
            // Tested again at the click, because the car may have moved since the button was
            // shown.
            if (car != nullptr && CarAwayFromStart()) Playground::MoveToSpawnPoint(*car);
        });
    ShowOnly(-1);
    StartRoutine(Loop());
}

engine::Task<> UiPlayingMissionTitle::Loop() {
    while (true) {
        const GameMission* current = GameMissionLogic::Current();
        // Missions are compared by address, so a new mission object of the same type is announced
        // as well. first_ makes the first mission count as new, and remembered_ is set before the
        // wait so that each change is announced once.
        if (current != nullptr && (first_ || current != remembered_)) {
            first_ = false;
            remembered_ = current;
            co_await MissionChanged(*current);
        } else if (current != nullptr && current->Type != MissionType::WaitForPlayers) {
            // Only a countdown needs its own routine (whose frame is allocated); the usual quarter
            // second without one just keeps the banner hidden.
            if (CountdownChild(*current, GameMissionLogic::RemainedTime()) >= 0)
                co_await Timer(*current);
            else if (ShownChild() >= 0)
                ShowOnly(-1);
        }
        co_await engine::WaitRealtime(0.25);
    }
}

// A Free mission falls through both branches: it has no announcement and leaves the current banner
// to Loop's next pass.
engine::Task<> UiPlayingMissionTitle::MissionChanged(const GameMission& m) {
    if (m.Type == MissionType::WaitForPlayers) {
        ShowOnly(WaitingChild);
        co_await engine::WaitRealtime(1.0);
    } else if (m.Type != MissionType::Free) {
        ShowOnly(StartedChild);
        if (auto* label = started.Get()) {
            const std::string key = "mission_" + std::string(MissionTypeName(m.Type));
            label->SetText(
                Dorvek::Localization::Extensions::Persian(Dorvek::Localization::LocalKit::Get(key)));
        }
        if (auto* label = goal.Get()) label->SetText(GoalText(m.Type));
        if (auto* b = gotoButton.Get()) b->GetNode().SetActive(CarAwayFromStart());
        // Holds the banner for about six seconds and does not hide it. Loop's next pass does that,
        // or replaces it with a countdown.
        for (int i = 0; i < 6; ++i) co_await engine::WaitRealtime(1.0);
    }
}

engine::Task<> UiPlayingMissionTitle::Timer(const GameMission& m) {
    // The time is read again and may have moved on since Loop looked, so the child can be -1 here
    // even though Loop found one.
    const std::int32_t r = GameMissionLogic::RemainedTime();
    const int child = CountdownChild(m, r);
    if (m.Type == MissionType::WaitForPlayers) co_return;
    if (child < 0) {
        ShowOnly(-1);
        co_return;
    }
    ShowOnly(child);
    // The handle is passed by value, so the countdown holds its own copy across its waits.
    co_await CountDown(child == StartingChild ? starting : ending, r);
}

engine::Task<> UiPlayingMissionTitle::CountDown(engine::Handle<Dorvek::Localization::LocalText> label,
                                                std::int32_t from) {
    for (std::int32_t n = from; n >= 1; --n) {
        // The label is resolved after every wait, as it may disappear during the countdown; the
        // numbers then run on without it.
        if (auto* l = label.Get()) {
            l->SetFormatedText({std::to_string(n)});
            l->GetTransform().SetLocalScale(glm::vec3(1.1f));
        }
        co_await engine::WaitRealtime(0.1);
        // Each number appears at 1.1 times its size for a tenth of a second and then drops to
        // normal, which gives one pulse per number.
        if (auto* l = label.Get()) l->GetTransform().SetLocalScale(glm::vec3(1.0f));
        co_await engine::WaitRealtime(1.0);
    }
    ShowOnly(-1);
}

}  // namespace game
