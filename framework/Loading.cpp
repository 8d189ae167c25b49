/*
 * Shares one popup between overlapping waits by counting Show against Hide. Start-up holds one
 * count itself: AttachToStartup takes it, and HideAfterStartup gives it back once Loader reports
 * completion.
 */
#include "framework/Loading.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "framework/GameManager.h"
#include "framework/LoadPhases.h"
#include "framework/Loader.h"
#include "framework/ui/Popup_Loading.h"

namespace Dorvek {
namespace {
struct LoadingState {
    engine::Handle<GameState> instance;
    int count = 0;
    std::function<bool()> updateRequired;
};
LoadingState& S() {
    static LoadingState s;
    return s;
}

// Rounds to whole milliseconds, halves to even, as the start-up timing is specified in milliseconds.
double WholeMilliseconds(double seconds) {
    // For example, 1.23456 s is 1234.56 ms, which rounds to 1235 and returns as 1.235 s.
    return std::nearbyint(seconds * 1000.0) / 1000.0;
}

engine::Task<> HideAfterStartup() {
    co_await engine::WaitSeconds(0.1);
    const double shown = engine::Time::GameTime();
    // Only the remainder is waited for: if GameTime reads 1.3 here, another 1.7 s follow, while at
    // 3.0 or more Hide runs at once.
    if (shown < 3.0) co_await engine::WaitSeconds(WholeMilliseconds(3.0 - shown));
    Loading::Hide();
}
}  // namespace

DORVEK_LOAD_HOOK(LoadPhase::AfterFirstScene, "Loading", [] { Loading::AttachToStartup(); });

void Loading::Show(int contentIndex) {
    // Counted before the early return, so a nested Show is matched by its own Hide. Its
    // contentIndex has no effect, because only the call that opens the popup runs Setup.
    S().count++;
    if (S().instance) return;
    auto* popup = GameManager::OpenPopup<Popup_Loading>();
    if (popup == nullptr) return;
    popup->Setup(contentIndex);
    S().instance = engine::HandleOf<GameState>(popup);
}

void Loading::Hide() {
    if (!S().instance) return;
    if (UpdateRequired()) return;
    // Holds the count before the decrement: after two Shows the first Hide sees 2 and leaves the
    // popup open, the second sees 1 and closes it.
    int before = S().count--;
    if (before < 2) {
        GameManager::Back(S().instance.Get());
        // Dropped at once, so a following Show opens a new popup instead of counting on the one
        // being closed.
        S().instance.Reset();
    }
}

GameState* Loading::Instance() {
    return S().instance.Get();
}
int Loading::Count() {
    return S().count;
}
void Loading::SetUpdateRequiredQuery(std::function<bool()> query) {
    S().updateRequired = std::move(query);
}

bool Loading::UpdateRequired() {
    try {
        // With no query installed this is false; a query that throws also counts as false, so Hide
        // keeps working.
        return S().updateRequired && S().updateRequired();
    } catch (...) {
        engine::Log::CurrentException("[Loading] update query failed");
        return false;
    }
}

void Loading::AttachToStartup() {
    Show(0);
    Loader::OnLoadCompleted().Add([] { engine::Tasks::Run(HideAfterStartup(), "Loading"); });
}

void Loading::ResetForTests() {
    S().instance.Reset();
    S().count = 0;
    S().updateRequired = nullptr;
}

}  // namespace Dorvek
