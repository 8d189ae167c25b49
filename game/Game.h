#pragma once
// Game: the application's GameManager. Its load hook prepares the device (never sleep, 60 fps, the
// Persian right-to-left language), wires the first-session grant and registers the last start-up
// action, which brings up the garage and the main menu. It creates the process's play session
// (PlaySession), through which play reaches the garage, the playground, the cars and the room. While
// its object lives, it passes the realtime server's clock to the timers every second of real time.

#include "engine/core/Task.h"
#include "framework/GameManager.h"

namespace game {

class PlaySession;

class Game : public Dorvek::GameManager {
  public:
    // Load phase 2.
    static void OnInitialize();
    // The first-session grant: 20 gold, 2000 money and car 0.
    static void GrantFirstSession();
    // Start-up action 5000: the local player's identity, the garage, then the main menu.
    static engine::Task<> StartGame();
    // The process's play session, created and wired on first use (load phase 2 at the latest).
    static PlaySession& Session();

    void OnCreate() override;
    void OnStart() override;

  private:
    engine::Task<> SyncClock();
};

}  // namespace game
