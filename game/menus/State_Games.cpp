/*
 * Connects the buttons of the game selection to a popup, to other menu screens or to the start of
 * a free drive. The menu choices go through GameManager, while free drive builds its own logic
 * object, hands it to PlayInfo and starts it. A button the template does not link is passed over,
 * so a layout may leave some out.
 */
#include "game/menus/State_Games.h"

#include <memory>

#include "engine/assets/TemplateRefs.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "framework/GameManager.h"
#include "framework/ui/UiShowHide.h"
#include "game/gameplay/GameLogic_FreeDrive.h"
#include "game/garage/Garage.h"
#include "game/online/Popup_PrivateRoom.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"

namespace game {

DORVEK_COMPONENT(State_Games);
DORVEK_COMPONENT(State_WatchOthers);

using Dorvek::GameManager;

// Static and without use of the screen, so the button's callback needs no pointer to it. Both the
// session and its playground are checked before PlayInfo is touched, so a refused start leaves the
// current play state as it was.
void State_Games::StartFreeDrive() {
    PlaySession* session = PlaySession::Active();
    if (!session || !session->Playground()) {
        // Without a playground there is nowhere to drive: stay in the menus rather than unload the garage.
        engine::Log::Info("[State_Games] free drive needs the playground, which is not part of this build");
        return;
    }
    auto logic = std::make_shared<GameLogic_FreeDrive>();
    // PlayInfo gets the mode and the logic first, so that they are already in place for whatever
    // OnStart sets going.
    PlayInfo::Reset(PlayInfo::Mode::FreeDrive, logic);
    logic->OnStart();
}

void State_Games::OnStart() {
    Dorvek::UiShowHide::ShowAll(GetNode());
    Garage::SetCamera("MainMenu");
    if (auto* b = vipRoomButton.Get())
        Subscribe(b->OnClick(), [] { GameManager::OpenPopup<Popup_PrivateRoom>(); });
    if (auto* b = challengesButton.Get())
        Subscribe(b->OnClick(), [] { GameManager::OpenState("State_Challenges", false); });
    if (auto* b = freeDriveButton.Get()) Subscribe(b->OnClick(), [] { StartFreeDrive(); });
    if (auto* b = LeaguesButton.Get())
        Subscribe(b->OnClick(), [] { GameManager::OpenState("State_Leagues", false); });
    if (auto* b = settingsButton.Get())
        Subscribe(b->OnClick(), [] { GameManager::OpenState("State_Settings", false); });
}

void State_Games::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "vipRoomButton", vipRoomButton);
    LinkRef(f, linker, "challengesButton", challengesButton);
    LinkRef(f, linker, "freeDriveButton", freeDriveButton);
    LinkRef(f, linker, "LeaguesButton", LeaguesButton);
    LinkRef(f, linker, "settingsButton", settingsButton);
}

void State_WatchOthers::OnStart() {
    Dorvek::UiShowHide::ShowAll(GetNode());
}

}  // namespace game
