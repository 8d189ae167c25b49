#pragma once
// Loading: the counted loading popup. Nested Show calls keep one popup open; the last matching Hide
// closes it. While the remote configuration demands an update, Hide does nothing at all, so the
// loading screen stays up with its update panel.

#include <functional>

namespace Dorvek {

class GameState;

class Loading {
  public:
    // contentIndex 0: the full start-up screen; 1: the small waiting indicator for server requests.
    static void Show(int contentIndex);
    static void Hide();
    static GameState* Instance();
    static int Count();
    // The remote configuration installs its "update required" flag here.
    static void SetUpdateRequiredQuery(std::function<bool()> query);
    // Whether the remote configuration demands a newer release (false when it cannot say).
    static bool UpdateRequired();
    // The phase-4 hook: shows the start-up screen and hides it after start-up (at least 3 s).
    static void AttachToStartup();
    static void ResetForTests();
};

}  // namespace Dorvek
