#pragma once
// State_Games: the game selection: free drive, leagues, challenges, settings, and a mode that only
// announces that it is coming. The back key returns to the main menu.

#include "engine/scene/Handle.h"
#include "framework/GameState.h"

namespace engine {
class Button;
}

namespace game {

class State_Games : public Dorvek::GameState {
  public:
    engine::Handle<engine::Button> vipRoomButton, challengesButton, freeDriveButton, LeaguesButton,
        settingsButton;

    // Starts a free-drive session (its logic opens the playing screen).
    static void StartFreeDrive();

    void OnStart() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

// State_WatchOthers: the screen while the garage camera looks at another player's car; it only lets
// the back key return.
class State_WatchOthers : public Dorvek::GameState {
  public:
    void OnStart() override;
};

}  // namespace game
