#pragma once
// PlaySession: the one owner of play. It holds the parts that play is made of and is the only way
// the game logic, the players, the missions and the screens reach them: the garage, the playground,
// the car assembly, the cars' realtime behaviour, the room's message channel and the league records.
// The game creates it at start-up and plugs in what it owns; the garage, the playground and the room
// logic plug themselves in while they exist. Asking for a part that nobody plugged in is an error
// that is logged (once per part and request) and does nothing else, so a missing piece shows.
//
// The session's state (mode, logic, players, earned reward) stays in PlayInfo; PlaySession owns what
// acts on it. One session is active at a time: the newest one alive (tests make their own).

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "game/session/ICarAssembly.h"
#include "game/session/ICarSync.h"
#include "game/session/IGarage.h"
#include "game/session/ILeagueService.h"
#include "game/session/IPlayground.h"
#include "game/session/IRoomChannel.h"

namespace engine {
class Node;
}

namespace game {

class Player;

class PlaySession {
  public:
    // With the real room channel (the realtime facade) and league records (the web API).
    PlaySession();
    ~PlaySession();
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    // The active session, or null (then every caller logs an error instead of acting).
    static PlaySession* Active();

    // Plugging in. Scene parts are not owned: they unplug themselves (nullptr) when destroyed.
    void SetGarage(IGarage* garage);
    void SetPlayground(IPlayground* playground);
    void SetCarSync(ICarSync* sync);
    void SetCarAssembly(std::unique_ptr<ICarAssembly> assembly);
    void SetRoomChannel(std::unique_ptr<IRoomChannel> channel);
    void SetLeagueService(std::unique_ptr<ILeagueService> league);

    IGarage* Garage() const { return garage_; }
    IPlayground* Playground() const { return playground_; }

    // Scenes and screens of a session's start and end.
    void LoadGarage();
    void UnloadGarage();
    void LoadPlayground();
    void UnloadPlayground();
    // The playing screen (State_Playing) over the playground.
    void OpenPlaying();
    // The main menu with the screen history cleared.
    void OpenMainMenu();
    // Opens the pause screen (State_Pause); ClosePause hands its answer to `onClose` once.
    void OpenPause(std::function<void(bool goHome)> onClose);
    // The pause screen's home (true) and resume (false) buttons call this as it closes.
    void ClosePause(bool goHome);

    // Cars. CreateCar builds `player`'s car under `parent`, makes `player` its owner and attaches its
    // realtime behaviour; false when nothing was built.
    bool CreateCar(Player& player, engine::Node* parent);
    void DestroyCar(Player& player);
    void PerformModelToCar(Player& player);
    int CarId(const Player& player);
    // A remote player's car built where `messageType` says: InPlaying in the playground while the
    // local player is there (else parked in the garage), InGarage in the garage.
    void CreateOtherCar(Player& player, int messageType);

    // The room.
    int PlayerId() const;
    int RoomId() const;
    void SendToOthers(const Dorvek::Network::BufferWriter& message);

    // Leagues, with the screens' waiting indicator and confirm popup.
    ILeagueService& League();
    void ShowLoading(bool visible);
    // The confirm popup with the localized text of `key` and only its OK button.
    void ShowMessage(const std::string& key);

  private:
    // True when `part` is plugged in; else logs "[PlaySession] no <name> plugged in: cannot <what>"
    // the first time it is asked, and false.
    bool Has(const void* part, const char* name, const char* what);

    IGarage* garage_ = nullptr;
    IPlayground* playground_ = nullptr;
    ICarSync* carSync_ = nullptr;
    std::unique_ptr<ICarAssembly> carAssembly_;
    std::unique_ptr<IRoomChannel> room_;
    std::unique_ptr<ILeagueService> league_;
    std::function<void(bool)> pauseClosed_;
    std::set<std::string> reported_;
    PlaySession* previous_ = nullptr;
};

}  // namespace game
