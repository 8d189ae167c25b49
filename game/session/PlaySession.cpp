/*
 * Routes requests from players and game logic to whichever parts are plugged in at that moment.
 * Each engine space has one slot for its active session; constructing a session takes the slot and
 * remembers the previous holder. The garage, playground, car sync and car assembly may be absent,
 * so calls to them pass through Has first. The room channel and league service always exist,
 * because their setters replace null with the default.
 */
#include "game/session/PlaySession.h"

#include "engine/core/Log.h"
#include "engine/core/Space.h"
#include "framework/GameManager.h"
#include "framework/Loading.h"
#include "game/session/OnlineLeagueService.h"
#include "game/session/Player.h"
#include "game/session/RadioRoomChannel.h"
#include "game/ui/Popup_Confirm.h"

namespace game {

namespace {
// The session of each engine space (the game's, or one room of the bot host).
struct Active {
    PlaySession* session = nullptr;
};
// Returns a reference to the pointer, so the constructor and destructor can assign the current
// space's slot through it.
PlaySession*& ActiveOne() {
    return engine::Space::Current().Local<Active>().session;
}
}  // namespace

PlaySession::PlaySession()
    : room_(std::make_unique<RadioRoomChannel>()),
      league_(std::make_unique<OnlineLeagueService>()),
      previous_(ActiveOne()) {
    // The initializer list has already saved the old pointer in previous_; assigning earlier would
    // make the session its own predecessor.
    ActiveOne() = this;
}

PlaySession::~PlaySession() {
    // A session that a newer one has superseded leaves the slot alone, so the newer one stays
    // active.
    if (ActiveOne() == this) ActiveOne() = previous_;
}

PlaySession* PlaySession::Active() {
    return ActiveOne();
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
    // Null restores the default rather than clearing the channel, which is why PlayerId, RoomId
    // and SendToOthers dereference room_ unchecked.
    room_ = channel ? std::move(channel) : std::make_unique<RadioRoomChannel>();
}
void PlaySession::SetLeagueService(std::unique_ptr<ILeagueService> league) {
    league_ = league ? std::move(league) : std::make_unique<OnlineLeagueService>();
}

bool PlaySession::Has(const void* part, const char* name, const char* what) {
    if (part != nullptr) return true;
    // The full text doubles as the key in reported_, so loading and unloading a missing garage log
    // one line each, however often they repeat.
    std::string message = std::string("[PlaySession] no ") + name + " plugged in: cannot " + what;
    if (reported_.insert(message).second) engine::Log::Error(message);
    return false;
}

void PlaySession::LoadGarage() {
    if (Has(garage_, "garage", "load the garage")) garage_->Load();
}

void PlaySession::UnloadGarage() {
    if (Has(garage_, "garage", "unload the garage")) garage_->Unload();
}

void PlaySession::LoadPlayground() {
    if (Has(playground_, "playground", "load the playground")) playground_->Load();
}

void PlaySession::UnloadPlayground() {
    if (Has(playground_, "playground", "unload the playground")) playground_->Unload();
}

void PlaySession::OpenPlaying() {
    // A missing screen template is reported by the screen stack itself.
    Dorvek::GameManager::OpenState("State_Playing", false);
}

void PlaySession::OpenMainMenu() {
    Dorvek::GameManager::OpenState("State_Main", true);
}

void PlaySession::OpenPause(std::function<void(bool)> onClose) {
    // Replaces a handler still waiting from an earlier OpenPause; that one is then not called.
    pauseClosed_ = std::move(onClose);
    Dorvek::GameManager::OpenState("State_Pause", false);
}

void PlaySession::ClosePause(bool goHome) {
    // Taken out first: the handler may open the pause screen again.
    auto onClose = std::move(pauseClosed_);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly; a second
    // ClosePause then does nothing.
    pauseClosed_ = nullptr;
    if (onClose) onClose(goHome);
}

bool PlaySession::CreateCar(Player& player, engine::Node* parent) {
    // Tested before DestroyCar, so a player without a valid model keeps the car it already has.
    if (!player.carModel || player.carModel->id < 0) return false;
    // The old car goes before the new one is attempted, so a failed build does not bring it back.
    DestroyCar(player);
    if (!Has(carAssembly_.get(), "car assembly", "build a player's car")) return false;
    if (!carAssembly_->Create(player, parent)) return false;
    // A missing car sync is logged, but the car still counts as built and the result stays true.
    if (Has(carSync_, "car synchronisation", "attach a car's realtime behaviour"))
        carSync_->AttachCarBehaviour(player);
    return true;
}

void PlaySession::DestroyCar(Player& player) {
    if (Has(carAssembly_.get(), "car assembly", "destroy a player's car")) carAssembly_->Destroy(player);
}

void PlaySession::PerformModelToCar(Player& player) {
    if (Has(carAssembly_.get(), "car assembly", "apply a model to a player's car"))
        carAssembly_->PerformModelToCar(player);
}

// -1 stands for both a missing assembly and a player without a car; callers can't tell them apart.
int PlaySession::CarId(const Player& player) {
    return Has(carAssembly_.get(), "car assembly", "read the id of a player's car")
               ? carAssembly_->CarId(player)
               : -1;
}

void PlaySession::CreateOtherCar(Player& player, int messageType) {
    // While the local player is in the menus the playground is off: a remote driver's car is shown
    // parked in the garage, and moves to the playground at its first motion after the local player
    // enters.
    if (messageType == Player::InPlaying) {
        // With no playground plugged in, the request ends here instead of falling back to the
        // garage.
        if (!Has(playground_, "playground", "build a remote car in the playground")) return;
        if (playground_->Loaded()) {
            playground_->CreateOtherCar(player);
            return;
        }
    }
    // InPlaying gets this far only while the playground is plugged in but not loaded. Other
    // message types match neither branch and build nothing.
    if (messageType == Player::InPlaying || messageType == Player::InGarage) {
        if (Has(garage_, "garage", "build a remote car in the garage")) garage_->CreateOtherCar(player);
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

// The reference stays valid only until SetLeagueService swaps the service or the session ends.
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
