/*
 * Routes what a play session needs to parts plugged in at run time: the garage, playground, car
 * assembly and car synchronisation may each be absent, while the room channel and league service
 * fall back to defaults. Work for an absent part is logged and dropped, so callers need no checks
 * of their own. Screen changes go straight to the game manager. The newest session is the one
 * Active() returns until its destructor hands that role back to the session it displaced.
 */
#include "game/gameplay/PlaySession.h"

#include "engine/core/Log.h"
#include "framework/GameManager.h"
#include "framework/Loading.h"
#include "game/gameplay/OnlineLeagueService.h"
#include "game/gameplay/Player.h"
#include "game/gameplay/RadioRoomChannel.h"
#include "game/menus/Popup_Confirm.h"

namespace game {

namespace {
PlaySession* active = nullptr;
}  // namespace

PlaySession::PlaySession()
    : room_(std::make_unique<RadioRoomChannel>()),
      league_(std::make_unique<OnlineLeagueService>()),
      previous_(active) {
    active = this;
}

PlaySession::~PlaySession() {
    // Sessions nest: if B is created while A is active, destroying B makes A active again. A
    // session that is not the active one leaves the pointer alone.
    if (active == this) active = previous_;
}

PlaySession* PlaySession::Active() {
    return active;
}

void PlaySession::SetGarage(IGarage* garage) {
    garage_ = garage;
}
void PlaySession::SetPlayground(IPlayground* playground) {
    playground_ = playground;
}
void PlaySession::SetCarSync(ICarSync* sync) {
    carSync_ = sync;
}
void PlaySession::SetCarAssembly(std::unique_ptr<ICarAssembly> assembly) {
    carAssembly_ = std::move(assembly);
}
void PlaySession::SetRoomChannel(std::unique_ptr<IRoomChannel> channel) {
    // Null brings back the default channel, so room_ is never left empty and the forwarding calls
    // below dereference it unchecked.
    room_ = channel ? std::move(channel) : std::make_unique<RadioRoomChannel>();
}
void PlaySession::SetLeagueService(std::unique_ptr<ILeagueService> league) {
    league_ = league ? std::move(league) : std::make_unique<OnlineLeagueService>();
}

void PlaySession::Missing(const char* part, const char* what) {
    std::string message = std::string("[PlaySession] no ") + part + " plugged in: cannot " + what;
    // insert().second is true just for a new message, so loading an absent garage sixty times logs
    // one error, while unloading it logs a second, different one.
    if (reported_.insert(message).second) engine::Log::Error(message);
}

void PlaySession::LoadGarage() {
    if (garage_) {
        garage_->Load();
    } else {
        Missing("garage", "load the garage");
    }
}

void PlaySession::UnloadGarage() {
    if (garage_) {
        garage_->Unload();
    } else {
        Missing("garage", "unload the garage");
    }
}

void PlaySession::LoadPlayground() {
    if (playground_) {
        playground_->Load();
    } else {
        Missing("playground", "load the playground");
    }
}

void PlaySession::UnloadPlayground() {
    if (playground_) {
        playground_->Unload();
    } else {
        Missing("playground", "unload the playground");
    }
}

void PlaySession::OpenPlaying() {
    // A missing screen template is reported by the screen stack itself.
    Dorvek::GameManager::OpenState("State_Playing", false);
}

void PlaySession::OpenMainMenu() {
    Dorvek::GameManager::OpenState("State_Main", true);
}

void PlaySession::OpenPause(std::function<void(bool)> onClose) {
    // Stored before the state opens, so it is in place however soon the screen closes. A handler
    // still pending from an earlier request is replaced without being called.
    pauseClosed_ = std::move(onClose);
    Dorvek::GameManager::OpenState("State_Pause", false);
}

void PlaySession::ClosePause(bool goHome) {
    // Taken out first: the handler may open the pause screen again.
    auto onClose = std::move(pauseClosed_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly; a second
    // close then runs nothing.
    pauseClosed_ = nullptr;
    if (onClose) onClose(goHome);
}

bool PlaySession::CreateCar(Player& player, engine::Node* parent) {
    // Tested before the old car is destroyed: a player without a valid model keeps the car it has.
    // Id 0 counts as valid.
    if (!player.carModel || player.carModel->id < 0) return false;
    DestroyCar(player);
    if (!carAssembly_) {
        Missing("car assembly", "build a player's car");
        return false;
    }
    if (!carAssembly_->Create(player, parent)) return false;
    // Runs once the car is built. Without a synchronisation part the error is logged, yet the
    // result stays true.
    if (carSync_) {
        carSync_->AttachCarBehaviour(player);
    } else {
        Missing("car synchronisation", "attach a car's realtime behaviour");
    }
    return true;
}

void PlaySession::DestroyCar(Player& player) {
    if (carAssembly_) {
        carAssembly_->Destroy(player);
    } else {
        Missing("car assembly", "destroy a player's car");
    }
}

void PlaySession::PerformModelToCar(Player& player) {
    if (carAssembly_) {
        carAssembly_->PerformModelToCar(player);
    } else {
        Missing("car assembly", "apply a model to a player's car");
    }
}

int PlaySession::CarId(const Player& player) {
    if (carAssembly_) return carAssembly_->CarId(player);
    Missing("car assembly", "read the id of a player's car");
    return -1;
}

void PlaySession::CreateOtherCar(Player& player, int messageType) {
    // Type 12 builds in the playground and 11 in the garage; any other type is ignored without a
    // log entry.
    if (messageType == Player::InPlaying) {
        if (playground_) {
            playground_->CreateOtherCar(player);
        } else {
            Missing("playground", "build a remote car in the playground");
        }
    } else if (messageType == Player::InGarage) {
        if (garage_) {
            garage_->CreateOtherCar(player);
        } else {
            Missing("garage", "build a remote car in the garage");
        }
    }
}

int PlaySession::PlayerId() const {
    return room_->PlayerId();
}

int PlaySession::RoomId() const {
    return room_->RoomId();
}

void PlaySession::SendToOthers(const Dorvek::Network::BufferWriter& message) {
    room_->SendToOthers(message);
}

ILeagueService& PlaySession::League() {
    return *league_;
}

void PlaySession::ShowLoading(bool visible) {
    if (visible) {
        Dorvek::Loading::Show(1);
    } else {
        Dorvek::Loading::Hide();
    }
}

void PlaySession::ShowMessage(const std::string& key) {
    if (auto* popup = Dorvek::GameManager::OpenPopup<Popup_Confirm>()) {
        popup->SetupByKey(key, true, false, nullptr);
    } else {
        engine::Log::Error("[PlaySession] cannot open the confirm popup for \"" + key + "\"");
    }
}

}  // namespace game
