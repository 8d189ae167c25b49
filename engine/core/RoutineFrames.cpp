#include "engine/core/RoutineFrames.h"

#include <new>

namespace engine::detail {
namespace {

constexpr std::size_t kGrain = 64;      // frame sizes are rounded up to this
constexpr std::size_t kClasses = 64;    // so frames up to 4 KiB are kept; larger ones go to the heap
constexpr unsigned kKeptPerClass = 64;  // enough for every routine a scene runs at once, bounded

struct FreeFrame {
    FreeFrame* next;
};

// Trivially destructible, so a frame freed while the thread's objects are being destroyed (a task
// held by a static) still finds it; the closer below empties it first and sends later frees straight
// to the heap.
struct Pool {
    FreeFrame* heads[kClasses];
    unsigned kept[kClasses];
    bool closed;
};
thread_local Pool pool{};

struct PoolCloser {
    ~PoolCloser() {
        for (std::size_t c = 0; c < kClasses; ++c)
            while (FreeFrame* f = pool.heads[c]) {
                pool.heads[c] = f->next;
                ::operator delete(f);
            }
        pool.closed = true;
    }
};
thread_local PoolCloser closer;

std::size_t ClassOf(std::size_t bytes) {
    return (bytes + kGrain - 1) / kGrain;
}

}  // namespace

void* AllocateRoutineFrame(std::size_t bytes) {
    const std::size_t c = ClassOf(bytes);
    if (c >= kClasses || pool.closed) return ::operator new(bytes);
    (void)&closer;  // constructs the closer, so the lists are emptied when the thread ends
    if (FreeFrame* f = pool.heads[c]) {
        pool.heads[c] = f->next;
        --pool.kept[c];
        return f;
    }
    return ::operator new(c* kGrain);
}

void FreeRoutineFrame(void* frame, std::size_t bytes) noexcept {
    if (!frame) return;
    const std::size_t c = ClassOf(bytes);
    if (c >= kClasses || pool.closed || pool.kept[c] >= kKeptPerClass) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = pool.heads[c];
    pool.heads[c] = f;
    ++pool.kept[c];
}

}  // namespace engine::detail
