#include "engine/core/Space.h"

#include <atomic>

#include "engine/core/Task.h"
#include "engine/scene/World.h"

namespace engine {
namespace {
Space* current = nullptr;
}  // namespace

Space::Space() = default;

Space::~Space() {
    {
        Enter here(*this);
        World::Clear();
        Scheduler::Clear();
        // Freeing one piece of state may need another (a routine's frame that lets go of a node): each
        // is freed while the older ones still stand, and anything made meanwhile goes before them.
        while (!made_.empty()) {
            Made m = made_.back();
            made_.pop_back();
            slots_[m.id] = nullptr;
            m.destroy(m.object);
        }
    }
    // Ended inside its own Enter: the default space stands in until that Enter ends.
    if (current == this) current = nullptr;
}

Space& Space::Default() {
    static Space* space = new Space();  // never freed: components of the game may outlive statics
    return *space;
}

Space& Space::Current() {
    return current != nullptr ? *current : Default();
}

Space::Enter::Enter(Space& space) : previous_(current) {
    current = &space;
}
Space::Enter::~Enter() {
    current = previous_;
}

std::size_t Space::NewSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

void Space::Keep(std::size_t id, void* object, Destroy destroy) {
    if (slots_.size() <= id) slots_.resize(id + 1, nullptr);
    slots_[id] = object;
    made_.push_back({id, object, destroy});
}

}  // namespace engine
