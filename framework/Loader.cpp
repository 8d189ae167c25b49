/*
 * Gathers start-up actions in one shared state and runs them from a component on a persistent
 * node. AddAction fills the list, the AfterFirstScene hook creates the node, and OnStart launches
 * the RunActions coroutine. That coroutine sorts the actions, awaits them in turn, then marks
 * completion and raises the event.
 */
#include "framework/Loader.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "framework/LoadPhases.h"

namespace Dorvek {
namespace {
struct LoaderState {
    std::vector<Loader::OrderedAction> actions;
    std::optional<std::string> caption;
    engine::Event<> onLoadCompleted;
    bool completed = false;
};
LoaderState& S() {
    static LoaderState s;
    return s;
}
}  // namespace

DORVEK_COMPONENT(Loader);

// Plain log messages carry no stack trace: our log never adds one, so this hook has nothing to set.
DORVEK_LOAD_HOOK(LoadPhase::AfterFirstScene, "Loader", [] { Loader::CreateLoaderObject(); });

void Loader::AddAction(std::int32_t order, std::function<engine::Task<>()> action) {
    S().actions.push_back({order, std::move(action)});
}
const std::optional<std::string>& Loader::Caption() {
    return S().caption;
}
void Loader::SetCaption(std::optional<std::string> caption) {
    S().caption = std::move(caption);
}
engine::Event<>& Loader::OnLoadCompleted() {
    return S().onLoadCompleted;
}
const std::vector<Loader::OrderedAction>& Loader::Actions() {
    return S().actions;
}
bool Loader::Completed() {
    return S().completed;
}

void Loader::CreateLoaderObject() {
    auto node = engine::Node::Create("Loader");
    node->AddComponent<Loader>();
    // Keeps the node across scene loads, so a scene change during start-up does not take the
    // Loader with it.
    engine::DontDestroyOnLoad(node.get());
}

void Loader::ResetForTests() {
    S().actions.clear();
    S().caption.reset();
    S().onLoadCompleted.Clear();
    S().completed = false;
}

void Loader::OnCreate() {
    engine::Time::SetTargetFrameRate(60);
    engine::Time::SetTimeScale(1.0f);
}

void Loader::OnStart() {
    StartRoutine(RunActions());
}

engine::Task<> Loader::RunActions() {
    // The run works on the list as registered before it began; later registrations are never run.
    std::vector<OrderedAction> actions = S().actions;
    // The stable sort keeps registration order among equal numbers: orders 10, 5, 10 run as 5,
    // then the first 10, then the second.
    std::stable_sort(actions.begin(), actions.end(),
                     [](const OrderedAction& x, const OrderedAction& y) { return x.order < y.order; });
    for (auto& entry : actions) {
        engine::Log::Info("[Loader] Start-up action " + std::to_string(entry.order));
        try {
            // An empty function is still logged with its order, then skipped.
            if (entry.action) {
                // Creating and awaiting the task both happen inside the try, so a throw before or
                // after a suspension reaches the handlers below. The callable stays alive in the
                // coroutine's local vector meanwhile, which a lambda coroutine needs for its
                // captures.
                engine::Task<> task = entry.action();
                co_await std::move(task);
            }
        } catch (const std::exception& e) {
            engine::Log::Exception("[Loader] start-up action " + std::to_string(entry.order) + " failed", e);
        } catch (...) {
            engine::Log::Error("[Loader] start-up action " + std::to_string(entry.order) + " failed");
        }
    }
    S().actions.clear();
    // Set before the event, so a listener that asks Completed() already gets true.
    S().completed = true;
    S().onLoadCompleted.Invoke("[Loader] OnLoadCompleted");
    // Cleared after the listeners have run, so they can still read the last caption. It becomes an
    // empty string, not the nullopt it held at first.
    S().caption = std::string();
}

}  // namespace Dorvek
