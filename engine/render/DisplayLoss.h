#pragma once
// DisplayLoss: notices that the window's display went away (the X server stopped, the connection
// broke). Xlib's default answer is to end the process on the spot, without the game's quit (no save),
// or to leave it spinning on a dead connection; instead the loss is recorded and the frame loop is
// asked to end, so the game quits and saves as on a window close. After a loss nothing may talk to
// the display again: the desktop platform stops polling, drawing and closing the window.

struct SDL_Window;

namespace engine {

class DisplayLoss {
  public:
    // Takes over the X connection's fatal-error exit for `window` (no effect on other video drivers).
    static void Watch(SDL_Window* window);
    static bool Lost();
    // Records a loss as the X connection would (tests).
    static void MarkLost();
};

}  // namespace engine
