/*
 * Collects start-up hooks in one process-wide list and, phase by phase, calls the matching ones,
 * logging a failed hook so that the rest still run.
 */
#include "framework/LoadPhases.h"

#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace Dorvek {
namespace {
struct Hook {
    LoadPhase phase;
    std::function<void()> fn;
    // Only the pointer is kept, so the text must outlive the list, as a string literal does.
    const char* owner;
};
// The function-local static is built on the first call, so static initialisers in other source
// files can register hooks whatever order they run in.
std::vector<Hook>& Hooks() {
    static std::vector<Hook> hooks;
    return hooks;
}
}  // namespace

void LoadPhases::Register(LoadPhase phase, std::function<void()> hook, const char* owner) {
    Hooks().push_back({phase, std::move(hook), owner});
}

void LoadPhases::Run(LoadPhase phase) {
    // Walks a copy, because a hook that calls Register could reallocate the vector in mid-loop; a
    // hook added that way is seen only by later Run calls.
    auto hooks = Hooks();
    for (auto& h : hooks) {
        if (h.phase != phase) continue;
        try {
            h.fn();
        } catch (...) {
            engine::Log::CurrentException(std::string("[Loader] load hook of ") + h.owner + " failed");
        }
    }
}

void LoadPhases::RunAll(const std::function<void()>& loadFirstScene) {
    Run(LoadPhase::AfterCodeLoaded);
    Run(LoadPhase::BeforeSplash);
    Run(LoadPhase::BeforeFirstScene);
    if (loadFirstScene) loadFirstScene();
    Run(LoadPhase::AfterFirstScene);
}

}  // namespace Dorvek
