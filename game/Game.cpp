#include "game/Game.h"

#include <memory>

#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "framework/LoadPhases.h"
#include "framework/Loader.h"
#include "framework/localization/LocalKit.h"
#include "framework/network/NetPlayer.h"
#include "framework/network/Radio.h"
#include "game/account/Account.h"
#include "game/account/TimeManager.h"
#include "game/cars/CarAssembly.h"
#include "game/cars/Factory.h"
#include "game/profile/Profile.h"
#include "game/profile/PurchaseLogic.h"
#include "game/session/PlayInfo.h"
#include "game/session/PlaySession.h"
#include "game/settings/QualityLevel.h"

namespace game {

DORVEK_COMPONENT(Game);

DORVEK_LOAD_HOOK(Dorvek::LoadPhase::BeforeSplash, "Game", [] { Game::OnInitialize(); });

namespace {
std::unique_ptr<PlaySession>& SessionSlot() {
    static std::unique_ptr<PlaySession> session;
    return session;
}
}  // namespace

PlaySession& Game::Session() {
    auto& session = SessionSlot();
    // The room channel and the league records come with the session (the realtime facade and the web
    // API). The garage, the playground and the room logic plug themselves in while they exist; the car
    // assembly is plugged in here, with the session's creation.
    if (!session) {
        session = std::make_unique<PlaySession>();
        session->SetCarAssembly(std::make_unique<CarAssembly>());
    }
    return *session;
}

void Game::OnInitialize() {
    Session();
    engine::Device::SetNeverSleep(true);
    QualityLevel::ApplyFrameRate(false);
    Dorvek::Localization::LocalKit::SetLanguageIndex(0, true);
    Profile::OnFirstSession().Add([] { Game::GrantFirstSession(); });
    Dorvek::Loader::AddAction(5000, [] { return Game::StartGame(); });
}

void Game::GrantFirstSession() {
    Profile::EarnGold(20, "login", "0");
    Profile::EarnMoney(2000, "login", "0");
    if (CarModelPtr car = Factory::Cars::CreatBaseModel(0)) {
        PurchaseLogic::UnlockCar(car);
    } else {
        engine::Log::Error("[Game] car 0 is missing from the catalogue; the first session has no car");
    }
}

engine::Task<> Game::StartGame() {
    Dorvek::Loader::SetCaption(Dorvek::Localization::LocalKit::Get("loader_game_start"));
    co_await engine::WaitSeconds(0.1);
    if (PlayInfo::player) {
        PlayInfo::player->meta.name = Account::Nickname();
        PlayInfo::player->net = Dorvek::Network::Radio::PlayerShared();
    }
    // The garage component plugs itself into the session when the scene that holds it is created.
    Session().LoadGarage();
    GameManager::OpenState("State_Main", false);
}

void Game::OnCreate() {
    GameManager::OnCreate();
    // The screen stack and the timers outlive every scene change (garage, playground).
    engine::DontDestroyOnLoad(&GetNode());
    if (GetNode().GetComponent<TimeManager>() == nullptr) GetNode().AddComponent<TimeManager>();
}

void Game::OnStart() {
    StartRoutine(SyncClock());
}

engine::Task<> Game::SyncClock() {
    for (;;) {
        // Before the first ping reply the server clock reads 0; passing that on would store an offset of
        // minus the whole epoch and break every timer until the next sync.
        if (std::int64_t server = Dorvek::Network::Radio::ServerTime(); server > 0)
            TimeManager::SyncTimer(server);
        co_await engine::WaitRealtime(1.0);
    }
}

}  // namespace game
