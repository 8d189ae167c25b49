/*
 * Handles a component's enabled state and its routines. SetEnabled runs the matching callback and,
 * on enabling, passes the component to World to be started or updated. Each routine shares a
 * RoutineState with its coroutine's promise, whose flags tell whether it is finished or stopped;
 * stopped tasks are handed to World.
 */
#include "engine/scene/Component.h"

#include "engine/scene/Node.h"
#include "engine/scene/World.h"

namespace engine {

namespace {
// Gives the functions returning a reference something lasting to refer to when there is no name.
const std::string kNoName;
}

Component::~Component() = default;

Transform& Component::GetTransform() const {
    return node_->GetTransform();
}
const std::string& Component::Name() const {
    return node_ ? node_->Name() : kNoName;
}
const std::string& Component::TypeName() const {
    return typeName_ ? *typeName_ : kNoName;
}

bool Component::IsActiveAndEnabled() const {
    return !destroyed_ && enabled_ && node_ != nullptr && node_->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled || destroyed_) return;
    enabled_ = enabled;
    // The flag is already stored, but no callback runs before creation or under an inactive node.
    if (!created_ || node_ == nullptr || !node_->ActiveInHierarchy()) return;
    if (enabled) {
        // Set before the callback, so an OnEnable that disables its own component still gets its
        // OnDisable.
        live_ = true;
        World::CallSafely(this, "OnEnable", &Component::OnEnable);
        if (!started_)
            World::ComponentNeedsStart(this);
        else
            World::ComponentBecameLive(this);
    } else if (live_) {
        live_ = false;
        World::CallSafely(this, "OnDisable", &Component::OnDisable);
    }
}

RoutineId Component::StartRoutine(Task<> routine) {
    // 0 means nothing was started; real ids count from 1.
    if (destroyed_ || !routine.Valid()) return 0;
    // A finished routine that nothing refers to any more lends its state to this one: a component that
    // keeps starting short routines (a text fitted after each change) allocates no state for them.
    std::shared_ptr<RoutineState> state;
    for (Routine& r : routines_) {
        if (!r.state->done) continue;
        r.task = Task<>();  // the finished frame goes, and with it its promise's share of the state
        // A count of 1 means only this entry holds the state. Moving it out leaves a null, which
        // the erase below tests first.
        if (!state && r.state.use_count() == 1) state = std::move(r.state);
    }
    std::erase_if(routines_, [](const Routine& r) { return !r.state || r.state->done; });
    const std::string& owner = TypeName().empty() ? Name() : TypeName();
    if (state) {
        state->alive = true;
        state->done = false;
        if (state->owner != owner) state->owner = owner;
    } else {
        state = std::make_shared<RoutineState>();
        state->owner = owner;
    }
    RoutineId id = nextRoutineId_++;
    auto handle = routine.RawHandle();
    handle.promise().state = state;
    routines_.push_back(Routine{id, std::move(routine), state});
    // The body runs here and may start or stop routines on this component, so its state and list
    // entry must already be in place, and no reference into routines_ is used afterwards.
    handle.resume();
    return id;
}

void Component::StopRoutine(RoutineId id) {
    for (auto it = routines_.begin(); it != routines_.end(); ++it) {
        if (it->id == id) {
            it->state->alive = false;
            World::BuryRoutine(std::move(it->task));
            routines_.erase(it);
            return;
        }
    }
}

void Component::StopAllRoutines() {
    auto routines = std::move(routines_);
    routines_.clear();
    for (auto& r : routines) {
        r.state->alive = false;
        World::BuryRoutine(std::move(r.task));
    }
}

// Finished entries stay listed until the next StartRoutine, so the list's size would count too
// many.
std::size_t Component::RunningRoutines() const {
    std::size_t n = 0;
    for (auto& r : routines_)
        if (!r.state->done && r.state->alive) ++n;
    return n;
}

}  // namespace engine
