#pragma once
// SIGTERM and SIGINT end the game as its own quit does: the frame loop stops after the frame, the
// quit callbacks save, the window closes. A second signal while that runs ends the process at once
// (the signal's default action), so a stuck shutdown can still be stopped.

namespace app {

void InstallQuitSignals();
// The signal that asked the game to quit, 0 when none did.
int QuitSignal();

}  // namespace app
