#pragma once
// The mission banner at the top of the playing screen. Four children, one shown at a time: 0 waiting
// for players, 1 the countdown to the next competition (the last 5 s of a rest), 2 the mission's
// title and its one-line goal for 6 s when it begins (with a go-to button that takes the car to the
// mission's start when it is away from it), 3 the countdown of the competition's last 10 s.

#include <cstdint>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/records/MissionType.h"

namespace engine {
class Button;
}
namespace Dorvek::Localization {
class LocalText;
}

namespace game {

class GameMission;

class UiPlayingMissionTitle : public engine::Component {
  public:
    static constexpr int WaitingChild = 0, StartingChild = 1, StartedChild = 2, EndingChild = 3;

    engine::Handle<Dorvek::Localization::LocalText> starting, started, ending, goal;
    engine::Handle<engine::Button> gotoButton;

    // The localization key of what a player does in `type` ("goal_Soccer"): every type has one.
    static std::string GoalKey(MissionType type);
    // That line in the player's language, shaped for display.
    static std::string GoalText(MissionType type);
    // Which countdown child a mission with `remained` seconds left shows (-1: none).
    static int CountdownChild(const GameMission& mission, std::int32_t remained);
    // The banner's current child (-1: all hidden).
    int ShownChild() const;

    void ShowOnly(int child);
    void OnStart() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Task<> Loop();
    engine::Task<> MissionChanged(const GameMission& mission);
    engine::Task<> Timer(const GameMission& mission);
    engine::Task<> CountDown(engine::Handle<Dorvek::Localization::LocalText> label, std::int32_t from);
    const GameMission* remembered_ = nullptr;
    bool first_ = true;
};

}  // namespace game
