#pragma once
// Game controllers through SDL's controller API: pads are opened as they are plugged in and closed
// when pulled, and once a frame their merged sticks, triggers and buttons are written to
// engine::Input. The desktop platform calls Poll after its events; B and Start also press the
// platform's back key, so screens go back with a pad as with Escape.

namespace engine {

class GameControllers {
  public:
    static void Poll();
    static void Shutdown();
    static int Count();
};

}  // namespace engine
