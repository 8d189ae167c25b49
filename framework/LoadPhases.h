#pragma once
// The four load phases in which subsystems prepare themselves. Each subsystem registers its hook from a
// static initialiser (DORVEK_LOAD_HOOK); the application runs the phases in order at start-up. Within
// one phase the order of hooks is not specified, so nothing may depend on it: start-up actions are
// ordered by Loader, not by phase.

#include <functional>

namespace Dorvek {

enum class LoadPhase {
    AfterCodeLoaded = 1,   // logging, localization tables
    BeforeSplash = 2,      // account record, Game.OnInitialize
    BeforeFirstScene = 3,  // remote configuration
    AfterFirstScene = 4,   // the "Loader" object, the loading popup, profile, audio, HTTP
};

class LoadPhases {
  public:
    static void Register(LoadPhase phase, std::function<void()> hook, const char* owner);
    // Runs every hook of `phase` (each separately; one that throws is logged).
    static void Run(LoadPhase phase);
    // Runs all four phases in order; the first scene is loaded between phases 3 and 4 by the caller's
    // `loadFirstScene`.
    static void RunAll(const std::function<void()>& loadFirstScene);
};

struct LoadHookRegistrar {
    LoadHookRegistrar(LoadPhase phase, std::function<void()> hook, const char* owner) {
        LoadPhases::Register(phase, std::move(hook), owner);
    }
};

}  // namespace Dorvek

#define DORVEK_LOAD_HOOK_CONCAT2(a, b) a##b
#define DORVEK_LOAD_HOOK_CONCAT(a, b) DORVEK_LOAD_HOOK_CONCAT2(a, b)
// DORVEK_LOAD_HOOK(LoadPhase::BeforeSplash, "Account", [] { ... });
#define DORVEK_LOAD_HOOK(phase, owner, fn)                                                                 \
    static const ::Dorvek::LoadHookRegistrar DORVEK_LOAD_HOOK_CONCAT(dorvekLoadHook_, __LINE__)(phase, fn, \
                                                                                                owner)
