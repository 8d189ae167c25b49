#pragma once
// engine::Component: behaviour attached to a node. The engine calls, in this order over a life:
//   OnCreate      once, when added (for template instances: after the whole tree is built and linked)
//   OnEnable      each time it becomes enabled while its node is active in the hierarchy
//   OnStart       once, at the start of the first frame after it was first enabled
//   OnFixedUpdate each physics step; OnUpdate each frame; OnLateUpdate each frame after the routines
//   OnDisable     each time it stops being enabled-and-active (also before destruction)
//   OnDestroy     once, when destroyed; its routines and subscriptions end before this returns
// Callbacks are called only while the component is enabled and its node active in the hierarchy.
// A callback that throws is logged with the component's type and the frame goes on.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Json.h"
#include "engine/core/Task.h"

namespace engine {

class Node;
class Transform;
class TemplateLinker;
class Collider;
struct Collision;

using RoutineId = std::uint64_t;

class Component : public std::enable_shared_from_this<Component> {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    Node& GetNode() const { return *node_; }
    Transform& GetTransform() const;
    const std::string& Name() const;  // the node's name

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool IsDestroyed() const { return destroyed_; }
    // The registered type name ("State_Main"); empty for an unregistered type.
    const std::string& TypeName() const;

    // Routines: run `routine` now up to its first wait; it is stopped when this component is destroyed
    // (not when it is merely disabled). Returns an id for StopRoutine.
    RoutineId StartRoutine(Task<> routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    std::size_t RunningRoutines() const;

    // Subscribes `handler` to `event` until this component is destroyed. The event must outlive the
    // component (static events do).
    template <typename... A, typename F>
    EventToken Subscribe(Event<A...>& event, F&& handler) {
        EventToken token = event.Add(std::forward<F>(handler));
        unsubscribers_.push_back([&event, token] { event.Remove(token); });
        return token;
    }

    // Lifecycle hooks.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnFixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}
    // Physics reports (sent by engine/physics to every component of the node that owns the body).
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerStay(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionStay(const Collision& collision) {}
    virtual void OnCollisionExit(const Collision& collision) {}

    // Template fields: called while a template is instantiated, before OnCreate. `linker` resolves
    // references to other nodes/components of the same template once the whole tree exists.
    virtual void ReadFields(const Json& fields, TemplateLinker& linker) {}

  private:
    friend class Node;
    friend class World;
    friend struct WorldAccess;
    struct Routine {
        RoutineId id;
        Task<> task;
        std::shared_ptr<RoutineState> state;
    };

    Node* node_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;  // OnCreate has run
    bool started_ = false;
    bool live_ = false;  // OnEnable has run and OnDisable has not since
    bool destroyed_ = false;
    bool queuedForStart_ = false;
    bool inLiveList_ = false;  // has an entry in the World's live list (possibly a stale one)
    const std::string* typeName_ = nullptr;
    std::vector<Routine> routines_;
    RoutineId nextRoutineId_ = 1;
    std::vector<std::function<void()>> unsubscribers_;
};

}  // namespace engine
