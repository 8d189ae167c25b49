#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Space.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

struct Wait {
    std::coroutine_handle<> handle;
    std::shared_ptr<RoutineState> state;
    double at = 0;
    std::function<bool()> until;
    long long frame = 0;  // the frame in which the wait began
};

// Each kind has a list that collects new waits and a second one that is being worked through, so
// a routine that waits again while its list is processed is looked at only in the next pass, and
// neither list gives its memory back: a steady frame does not allocate.
struct Queue {
    std::vector<Wait> incoming;
    std::vector<Wait> working;
};

struct SchedulerState {
    Queue nextFrame, gameTime, realTime, until, endOfFrame, physics;
    struct FreeTask {
        Task<> task;
        std::shared_ptr<RoutineState> state;
    };
    std::vector<FreeTask> freeTasks;
};

SchedulerState& S() {
    return Space::Current().Local<SchedulerState>();
}

Queue& QueueOf(Scheduler::Kind kind) {
    auto& s = S();
    switch (kind) {
        case Scheduler::Kind::NextFrame:
            return s.nextFrame;
        case Scheduler::Kind::GameTime:
            return s.gameTime;
        case Scheduler::Kind::RealTime:
            return s.realTime;
        case Scheduler::Kind::Until:
            return s.until;
        case Scheduler::Kind::EndOfFrame:
            return s.endOfFrame;
        case Scheduler::Kind::PhysicsStep:
            return s.physics;
    }
    return s.nextFrame;
}

bool Alive(const Wait& w) {
    return !w.state || w.state->alive;
}

// Resumes every wait of the queue for which `due` holds; the others stay for a later pass.
template <typename Due>
void Drain(Queue& q, Due due) {
    if (q.incoming.empty()) return;
    std::swap(q.incoming, q.working);
    for (std::size_t i = 0; i < q.working.size(); ++i) {
        Wait& w = q.working[i];
        if (!Alive(w)) continue;
        if (!due(w)) {
            q.incoming.push_back(std::move(w));
            continue;
        }
        std::coroutine_handle<> h = w.handle;
        w.state.reset();
        w.until = nullptr;
        h.resume();
    }
    q.working.clear();
}

}  // namespace

double SchedulerGameNow() {
    return Time::GameTime();
}
double SchedulerRealNow() {
    return Time::RealtimeSinceStartup();
}

void detail::PromiseBase::ReportRootFailure(std::exception_ptr e, RoutineState* state) {
    try {
        std::rethrow_exception(e);
    } catch (...) {
        Log::CurrentException(std::string("[Routine] ") + (state ? state->owner : std::string("task")) +
                              " failed");
    }
}

void Scheduler::Add(Kind kind, std::coroutine_handle<> h, std::shared_ptr<RoutineState> state, double at,
                    std::function<bool()> until) {
    QueueOf(kind).incoming.push_back(Wait{h, std::move(state), at, std::move(until), Time::FrameCount()});
}

void Scheduler::RunFrameRoutines() {
    auto& s = S();
    const long long frame = Time::FrameCount();
    Drain(s.nextFrame, [frame](const Wait& w) { return frame > w.frame; });
    const double game = Time::GameTime();
    Drain(s.gameTime, [game](const Wait& w) { return game >= w.at - 1e-9; });
    const double real = Time::RealtimeSinceStartup();
    Drain(s.realTime, [real](const Wait& w) { return real >= w.at - 1e-9; });
    Drain(s.until, [](const Wait& w) {
        try {
            return !w.until || w.until();
        } catch (...) {
            Log::CurrentException("[Routine] wait condition failed");
            return true;
        }
    });
}

void Scheduler::RunEndOfFrame() {
    Drain(S().endOfFrame, [](const Wait&) { return true; });
}
void Scheduler::RunPhysicsStep() {
    Drain(S().physics, [](const Wait&) { return true; });
}

void Scheduler::CollectFreeTasks() {
    auto& tasks = S().freeTasks;
    std::erase_if(tasks, [](SchedulerState::FreeTask& t) {
        if (t.state->done || !t.state->alive || !t.task.Valid()) {
            t.state->alive = false;
            return true;
        }
        return false;
    });
}

std::size_t Scheduler::PendingCount() {
    auto& s = S();
    return s.nextFrame.incoming.size() + s.gameTime.incoming.size() + s.realTime.incoming.size() +
           s.until.incoming.size() + s.endOfFrame.incoming.size() + s.physics.incoming.size();
}

void Scheduler::Clear() {
    Tasks::StopAll();
    auto& s = S();
    for (Queue* q : {&s.nextFrame, &s.gameTime, &s.realTime, &s.until, &s.endOfFrame, &s.physics}) {
        q->incoming.clear();
        q->working.clear();
    }
}

std::shared_ptr<RoutineState> Tasks::Run(Task<> task, std::string owner) {
    auto state = std::make_shared<RoutineState>();
    state->owner = std::move(owner);
    if (!task.Valid()) {
        state->done = true;
        return state;
    }
    auto handle = task.RawHandle();
    handle.promise().state = state;
    S().freeTasks.push_back({std::move(task), state});
    // Start it at once, like a routine: it runs to its first wait inside this call (which may start
    // further tasks and so move the list; the frame itself does not move).
    handle.resume();
    return state;
}

void Tasks::StopAll() {
    auto tasks = std::move(S().freeTasks);
    S().freeTasks.clear();
    for (auto& t : tasks) t.state->alive = false;
    tasks.clear();
}

std::size_t Tasks::RunningCount() {
    std::size_t n = 0;
    for (auto& t : S().freeTasks)
        if (!t.state->done && t.state->alive) ++n;
    return n;
}

}  // namespace engine
