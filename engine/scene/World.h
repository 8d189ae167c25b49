#pragma once
// The World: every live node (the loaded scene's roots and the persistent ones kept across loads) and
// the lists the frame loop walks. The frame loop calls the phase functions (a benchmark may run
// ProcessDestroyQueue between steps to free what it destroyed).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Node.h"

namespace engine {

class World {
  public:
    static const std::vector<std::shared_ptr<Node>>& Roots();
    // The first active node with this name (roots first, then depth first); nullptr when none.
    static Node* FindNode(const std::string& name);
    template <typename T>
    static T* FindObjectOfType(bool includeInactive = false) {
        for (auto& root : Roots())
            if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
        std::vector<T*> out;
        for (auto& root : Roots()) {
            auto part = root->GetComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

    // Destroys every root that is not persistent (at once), makes `name` the active scene's name and
    // raises OnSceneLoaded. It builds nothing: the caller instantiates the scene's template (the
    // start-up does "Scenes/Main"), because the scene code does not depend on engine/assets.
    static void LoadScene(const std::string& name);
    static const std::string& ActiveSceneName();
    static Event<const std::string&> OnSceneLoaded;

    static std::size_t ComponentCount();
    static std::size_t NodeCount();

    // Frame-loop phases.
    static void StartPending();
    static void FixedUpdateAll();
    static void UpdateAll();
    static void LateUpdateAll();
    static void ProcessDestroyQueue();
    static void BroadcastApplicationPause(bool paused);
    static void BroadcastApplicationQuit();
    // Destroys everything now, persistent nodes too (shutdown, tests).
    static void Clear();

    // Internal: used by Node, Component and Destroy.
    static void AddRoot(std::shared_ptr<Node> node);
    static void DetachRoot(Node* node);
    static void ComponentBecameLive(Component* c);
    static void ComponentNeedsStart(Component* c);
    static void QueueDestroy(Node* node, float delaySeconds);
    static void QueueDestroy(Component* component, float delaySeconds);
    static void DestroyNow(Node* node);
    static void DestroyNow(Component* component);
    // Stopped routines are freed at the end of the frame, never while one may still be running.
    static void BuryRoutine(Task<> task);
    static void CallSafely(Component* c, const char* what, void (Component::*fn)());
};

}  // namespace engine
