/*
 * Holds the scene state of the current Space and drives component callbacks through it. A new
 * component waits in pendingStart until StartPending runs its OnStart and puts it on the live
 * list, which the fixed, normal and late update walks share. Destroy requests queue up until
 * ProcessDestroyQueue finds them due; it then runs the closing callbacks and unlinks the objects.
 * They stay allocated in the dead lists until Sweep has removed the raw pointers to them from the
 * live and pending lists.
 */
#include "engine/scene/World.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Space.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

Event<const std::string&> World::OnSceneLoaded;

namespace {

struct DestroyEntry {
    // Weak, so a queued request does not keep its target alive and simply finds nothing if the
    // target went first. QueueDestroy sets one of the two per entry.
    std::weak_ptr<Node> node;
    std::weak_ptr<Component> component;
    // An absolute time: a 0.5 second delay requested at game time 10 is stored as 10.5.
    double dueGameTime;
};

struct WorldState {
    std::vector<std::shared_ptr<Node>> roots;
    // Components that have started and are live (enabled, node active). Entries turn stale when a
    // component is disabled or destroyed; stale entries are skipped and swept at the end of the frame.
    std::vector<Component*> live;
    std::vector<Component*> pendingStart;
    // Swap partner of pendingStart: work is read from here while callbacks append there, and both
    // keep their memory.
    std::vector<Component*> startWork;
    std::vector<DestroyEntry> destroyQueue;
    std::vector<DestroyEntry> destroyWork;
    // Destroyed objects stay allocated until the sweep, so lists never hold freed pointers.
    std::vector<std::shared_ptr<Node>> deadNodes;
    std::vector<std::shared_ptr<Component>> deadComponents;
    std::vector<Task<>> deadRoutines;
    std::string sceneName;
    bool needsSweep = false;
};

WorldState& W() {
    return Space::Current().Local<WorldState>();
}

bool Callable(const Component* c) {
    return c->IsActiveAndEnabled();
}

void DestroyComponentInternal(Component* c, bool detach);

void DestroyTree(Node* node, bool detach);

}  // namespace

// Friend access to Component/Node internals lives in these helpers.
struct WorldAccess {
    static bool& Live(Component* c) { return c->live_; }
    static bool& Started(Component* c) { return c->started_; }
    static bool& Queued(Component* c) { return c->queuedForStart_; }
    static bool& Listed(Component* c) { return c->inLiveList_; }
    static bool& Destroyed(Component* c) { return c->destroyed_; }
    static bool& Destroyed(Node* n) { return n->destroyed_; }
    static bool& Persistent(Node* n) { return n->persistent_; }
    static std::vector<std::shared_ptr<Component>>& Components(Node* n) { return n->components_; }
    static std::vector<std::shared_ptr<Node>>& Children(Node* n) { return n->children_; }
    static Node*& Parent(Node* n) { return n->parent_; }
    static void KillRoutines(Component* c) { c->StopAllRoutines(); }
    static void Unsubscribe(Component* c) {
        // Moved out first, so a call that touches the component's list cannot disturb this loop.
        auto subs = std::move(c->unsubscribers_);
        c->unsubscribers_.clear();
        for (auto& u : subs) u();
    }
};

namespace {

// Runs OnDisable if live, then OnDestroy, then ends routines and subscriptions. The destroyed flag
// comes after these, so handles to the component still resolve inside both callbacks.
void DestroyComponentInternal(Component* c, bool detach) {
    if (WorldAccess::Destroyed(c)) return;
    std::shared_ptr<Component> keep = c->shared_from_this();
    if (WorldAccess::Live(c)) {
        WorldAccess::Live(c) = false;
        World::CallSafely(c, "OnDisable", &Component::OnDisable);
    }
    World::CallSafely(c, "OnDestroy", &Component::OnDestroy);
    WorldAccess::KillRoutines(c);
    WorldAccess::Unsubscribe(c);
    WorldAccess::Destroyed(c) = true;
    if (detach) {
        auto& list = WorldAccess::Components(&c->GetNode());
        std::erase_if(list, [c](const std::shared_ptr<Component>& p) { return p.get() == c; });
    }
    W().deadComponents.push_back(std::move(keep));
    W().needsSweep = true;
}

// Children go before the node's own components, so a parent's OnDestroy finds its children already
// marked destroyed, though still listed.
void DestroyTree(Node* node, bool detach) {
    if (WorldAccess::Destroyed(node)) return;
    std::shared_ptr<Node> keep = node->shared_from_this();
    auto children = WorldAccess::Children(node);
    for (auto& child : children) DestroyTree(child.get(), false);
    auto components = WorldAccess::Components(node);
    for (auto& c : components) DestroyComponentInternal(c.get(), false);
    WorldAccess::Destroyed(node) = true;
    if (detach) {
        Node* parent = WorldAccess::Parent(node);
        if (parent != nullptr) {
            std::erase_if(WorldAccess::Children(parent),
                          [node](const std::shared_ptr<Node>& p) { return p.get() == node; });
        } else {
            World::DetachRoot(node);
        }
    }
    W().deadNodes.push_back(std::move(keep));
    W().needsSweep = true;
}

void Sweep() {
    WorldState& w = W();
    // Must come before the dead lists are cleared: the test reads each component, which has to be
    // allocated still.
    std::erase_if(w.live, [](Component* c) {
        bool stale = WorldAccess::Destroyed(c) || !WorldAccess::Live(c);
        if (stale) WorldAccess::Listed(c) = false;
        return stale;
    });
    std::erase_if(w.pendingStart, [](Component* c) { return WorldAccess::Destroyed(c); });
    w.deadRoutines.clear();
    w.deadComponents.clear();
    w.deadNodes.clear();
    w.needsSweep = false;
}

}  // namespace

const std::vector<std::shared_ptr<Node>>& World::Roots() {
    return W().roots;
}

// An active root with the name wins over deeper nodes; after that the search goes depth first in
// list order and skips inactive subtrees.
Node* World::FindNode(const std::string& name) {
    for (auto& root : W().roots)
        if (root->ActiveInHierarchy() && root->Name() == name) return root.get();
    std::vector<Node*> stack;
    for (auto it = W().roots.rbegin(); it != W().roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (!n->ActiveInHierarchy()) continue;
        if (n->Name() == name) return n;
        const auto& ch = n->Children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

void World::LoadScene(const std::string& name) {
    // Copied because DestroyTree removes each destroyed root from the original list.
    auto roots = W().roots;
    for (auto& r : roots)
        if (!WorldAccess::Persistent(r.get())) DestroyTree(r.get(), true);
    W().sceneName = name;
    // Listeners run after the old scene is destroyed and the new name is set; no nodes are created
    // here.
    OnSceneLoaded.Invoke(name, "[World] OnSceneLoaded");
}

const std::string& World::ActiveSceneName() {
    return W().sceneName;
}

std::size_t World::ComponentCount() {
    std::size_t n = 0;
    std::vector<Node*> stack;
    for (auto& r : W().roots) stack.push_back(r.get());
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        n += node->Components().size();
        for (auto& c : node->Children()) stack.push_back(c.get());
    }
    return n;
}

std::size_t World::NodeCount() {
    std::size_t n = 0;
    std::vector<Node*> stack;
    for (auto& r : W().roots) stack.push_back(r.get());
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        ++n;
        for (auto& c : node->Children()) stack.push_back(c.get());
    }
    return n;
}

void World::CallSafely(Component* c, const char* what, void (Component::*fn)()) {
    try {
        (c->*fn)();
    } catch (...) {
        const std::string& type = c->TypeName();
        Log::CurrentException("[" + (type.empty() ? c->Name() : type) + "] " + what + " failed");
    }
}

void World::StartPending() {
    WorldState& w = W();
    if (w.pendingStart.empty()) return;
    std::swap(w.pendingStart, w.startWork);
    for (Component* c : w.startWork) {
        // Cleared before the tests, so a component skipped for being disabled can be queued again
        // when it is enabled.
        WorldAccess::Queued(c) = false;
        if (WorldAccess::Destroyed(c) || !WorldAccess::Live(c) || WorldAccess::Started(c)) continue;
        // Set before OnStart: if the callback switches the node off and on, the component is not
        // queued for a second OnStart.
        WorldAccess::Started(c) = true;
        CallSafely(c, "OnStart", &Component::OnStart);
        if (WorldAccess::Live(c) && !WorldAccess::Destroyed(c)) World::ComponentBecameLive(c);
    }
    w.startWork.clear();
}

namespace {
// Entries appended during the walk (components re-enabled by a callback) wait for the next walk.
void CallLive(const char* what, void (Component::*fn)()) {
    auto& live = W().live;
    // The count is fixed and access is by index because a callback may append and so move the
    // vector's storage.
    const std::size_t n = live.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = live[i];
        if (Callable(c)) World::CallSafely(c, what, fn);
    }
}
}  // namespace

void World::FixedUpdateAll() {
    CallLive("OnFixedUpdate", &Component::OnFixedUpdate);
}
void World::UpdateAll() {
    CallLive("OnUpdate", &Component::OnUpdate);
}
void World::LateUpdateAll() {
    CallLive("OnLateUpdate", &Component::OnLateUpdate);
}

void World::ProcessDestroyQueue() {
    WorldState& w = W();
    if (!w.destroyQueue.empty()) {
        // Requests made by callbacks during this pass land in the emptied destroyQueue and wait
        // for the next call, even with no delay.
        std::swap(w.destroyQueue, w.destroyWork);
        const double now = Time::GameTime();
        for (auto& e : w.destroyWork) {
            // The small margin lets an entry due at 2.0 run when the clock reads 1.9999999995
            // through rounding.
            if (e.dueGameTime > now + 1e-9) {
                w.destroyQueue.push_back(std::move(e));
                continue;
            }
            // A target already freed gives an empty lock, and a repeated request for one already
            // destroyed returns early.
            if (auto n = e.node.lock()) DestroyTree(n.get(), true);
            if (auto c = e.component.lock()) DestroyComponentInternal(c.get(), true);
        }
        w.destroyWork.clear();
    }
    if (w.needsSweep) Sweep();
}

void World::BroadcastApplicationPause(bool paused) {
    for (Component* c : FindObjectsOfType<Component>(true)) {
        if (!c->IsActiveAndEnabled()) continue;
        // OnApplicationPause takes an argument, so it does not fit CallSafely's signature and
        // needs its own catch.
        try {
            c->OnApplicationPause(paused);
        } catch (...) {
            Log::CurrentException("[" + c->TypeName() + "] OnApplicationPause failed");
        }
    }
}

void World::BroadcastApplicationQuit() {
    for (Component* c : FindObjectsOfType<Component>(true)) {
        // Tested right before each call, since an earlier callback may have switched this
        // component off.
        if (!c->IsActiveAndEnabled()) continue;
        CallSafely(c, "OnApplicationQuit", &Component::OnApplicationQuit);
    }
}

// Unlike LoadScene, this takes persistent trees too. The queues are emptied before Sweep frees the
// components they point to, and requests queued by the closing callbacks are dropped.
void World::Clear() {
    auto roots = W().roots;
    for (auto& r : roots) DestroyTree(r.get(), true);
    W().destroyQueue.clear();
    W().pendingStart.clear();
    Sweep();
    // Flag and list go together: an entry dropped with its flag still set would be turned away by
    // ComponentBecameLive.
    for (Component* c : W().live) WorldAccess::Listed(c) = false;
    W().live.clear();
    W().sceneName.clear();
}

void World::AddRoot(std::shared_ptr<Node> node) {
    W().roots.push_back(std::move(node));
}

void World::DetachRoot(Node* node) {
    std::erase_if(W().roots, [node](const std::shared_ptr<Node>& p) { return p.get() == node; });
}

void World::ComponentBecameLive(Component* c) {
    // A component re-enabled before its stale entry was swept keeps that entry: no duplicate.
    if (WorldAccess::Listed(c)) return;
    WorldAccess::Listed(c) = true;
    W().live.push_back(c);
}

void World::ComponentNeedsStart(Component* c) {
    if (WorldAccess::Queued(c)) return;
    WorldAccess::Queued(c) = true;
    W().pendingStart.push_back(c);
}

void World::QueueDestroy(Node* node, float delaySeconds) {
    // A negative delay counts as zero.
    W().destroyQueue.push_back({node->weak_from_this(), {}, Time::GameTime() + std::max(0.0f, delaySeconds)});
}

void World::QueueDestroy(Component* component, float delaySeconds) {
    W().destroyQueue.push_back(
        {{}, component->weak_from_this(), Time::GameTime() + std::max(0.0f, delaySeconds)});
}

// Runs the closing callbacks during the call instead of queueing; the memory still waits for the
// next sweep. The node must not be null.
void World::DestroyNow(Node* node) {
    DestroyTree(node, true);
}
void World::DestroyNow(Component* component) {
    DestroyComponentInternal(component, true);
}
// Holds the task until the next sweep rather than destroying it during the call.
void World::BuryRoutine(Task<> task) {
    W().deadRoutines.push_back(std::move(task));
    W().needsSweep = true;
}

}  // namespace engine
