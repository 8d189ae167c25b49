#pragma once
// engine::Task<T>: a lazily started C++20 coroutine that runs on the main thread, stepped by the frame
// loop. A task waits with the awaitables below; it can await another task (co_await Child()) and gets
// its result or its exception.
//
// Roots: a task becomes a running root through Component::StartRoutine (it then dies with its
// component) or engine::Tasks::Run (it lives until it finishes). A root that ends with an exception is
// logged; the rest of the program goes on. Destroying a root destroys every task it is awaiting.
//
// Waiting, with the frame phase in which the wait ends (see docs/architecture.md, "The frame"):
//   co_await WaitSeconds(s)     game (scaled) seconds; routines phase. Stands still at time scale 0.
//   co_await WaitRealtime(s)    real seconds; routines phase.
//   co_await NextFrame()        the routines phase of the next frame.
//   co_await WaitUntil(pred)    the first routines phase in which pred() is true (checked once a frame).
//   co_await EndOfFrame()       after this frame's render.
//   co_await NextPhysicsStep()  after the next fixed physics step.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

class Component;

// Shared by every frame of one root's chain, so waits can tell that their root was stopped.
struct RoutineState {
    bool alive = true;
    bool done = false;
    std::string owner;  // for the log when the root fails
};

}  // namespace engine

namespace engine::detail {

struct PromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr exception;
    std::shared_ptr<RoutineState> state;

    std::suspend_always initial_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { exception = std::current_exception(); }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            PromiseBase& p = h.promise();
            if (p.continuation) return p.continuation;
            // A root finished: report a failure, let its owner collect the frame.
            if (p.state) p.state->done = true;
            if (p.exception) ReportRootFailure(p.exception, p.state.get());
            return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    static void ReportRootFailure(std::exception_ptr e, RoutineState* state);
};

// Awaiting a task starts it (symmetric transfer) with the awaiting chain's routine state.
template <typename Promise, typename T>
struct TaskAwaiter {
    std::coroutine_handle<Promise> child;
    bool await_ready() const noexcept { return !child || child.done(); }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
        child.promise().continuation = parent;
        child.promise().state = parent.promise().state;
        return child;
    }
    T await_resume() {
        if (!child) throw std::logic_error("awaited an empty task");
        if (child.promise().exception) std::rethrow_exception(child.promise().exception);
        if constexpr (!std::is_void_v<T>) return std::move(*child.promise().value);
    }
};

}  // namespace engine::detail

namespace engine::detail {
template <typename T>
struct TaskPromise;
}  // namespace engine::detail

namespace engine {

template <typename T = void>
class [[nodiscard]] Task {
  public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            Destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Destroy(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return handle_ && handle_.done(); }
    Handle RawHandle() const { return handle_; }
    std::exception_ptr Exception() const { return handle_ ? handle_.promise().exception : nullptr; }

    auto operator co_await() && noexcept { return detail::TaskAwaiter<promise_type, T>{handle_}; }

  private:
    void Destroy() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

}  // namespace engine

namespace engine::detail {
template <typename T>
struct TaskPromise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() { return Task<T>(std::coroutine_handle<TaskPromise>::from_promise(*this)); }
    template <typename U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
};
template <>
struct TaskPromise<void> : PromiseBase {
    Task<void> get_return_object() {
        return Task<void>(std::coroutine_handle<TaskPromise>::from_promise(*this));
    }
    void return_void() {}
};
}  // namespace engine::detail

namespace engine {

// The scheduler behind the awaitables. Owned by the frame loop; one per process.
class Scheduler {
  public:
    enum class Kind { NextFrame, GameTime, RealTime, Until, EndOfFrame, PhysicsStep };
    static void Add(Kind kind, std::coroutine_handle<> h, std::shared_ptr<RoutineState> state, double at,
                    std::function<bool()> until = {});
    // Frame-loop entry points.
    static void RunFrameRoutines();
    static void RunEndOfFrame();
    static void RunPhysicsStep();
    // Roots started by Tasks::Run that have finished are freed here.
    static void CollectFreeTasks();
    static std::size_t PendingCount();
    static void Clear();
};

}  // namespace engine

namespace engine::detail {
template <typename P>
inline std::shared_ptr<RoutineState> StateOf(std::coroutine_handle<P> h) {
    return h.promise().state;
}
}  // namespace engine::detail

namespace engine {

struct WaitSeconds {
    double seconds;
    explicit WaitSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h);
    void await_resume() const noexcept {}
};
struct WaitRealtime {
    double seconds;
    explicit WaitRealtime(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h);
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h) {
        Scheduler::Add(Scheduler::Kind::NextFrame, h, detail::StateOf(h), 0);
    }
    void await_resume() const noexcept {}
};
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h) {
        Scheduler::Add(Scheduler::Kind::EndOfFrame, h, detail::StateOf(h), 0);
    }
    void await_resume() const noexcept {}
};
struct NextPhysicsStep {
    bool await_ready() const noexcept { return false; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h) {
        Scheduler::Add(Scheduler::Kind::PhysicsStep, h, detail::StateOf(h), 0);
    }
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> pred;
    explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
    bool await_ready() const { return pred && pred(); }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h) {
        Scheduler::Add(Scheduler::Kind::Until, h, detail::StateOf(h), 0, std::move(pred));
    }
    void await_resume() const noexcept {}
};

double SchedulerGameNow();
double SchedulerRealNow();

template <typename P>
void WaitSeconds::await_suspend(std::coroutine_handle<P> h) {
    Scheduler::Add(Scheduler::Kind::GameTime, h, detail::StateOf(h), SchedulerGameNow() + seconds);
}
template <typename P>
void WaitRealtime::await_suspend(std::coroutine_handle<P> h) {
    Scheduler::Add(Scheduler::Kind::RealTime, h, detail::StateOf(h), SchedulerRealNow() + seconds);
}

// Free-standing tasks (start-up actions, polling waits): they resume on the main thread and live
// until they finish. Returns the task's state; `alive = false` on it stops the task.
class Tasks {
  public:
    static std::shared_ptr<RoutineState> Run(Task<> task, std::string owner = "task");
    // Stops and frees every free task (tests, shutdown).
    static void StopAll();
    static std::size_t RunningCount();
};

}  // namespace engine
