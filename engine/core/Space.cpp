#include "engine/core/Space.h"

#include <atomic>

#include "engine/core/Task.h"
#include "engine/scene/World.h"

namespace engine {
namespace {
Space* current = nullptr;

std::vector<Space::PerSpaceStatic>& Kept() {
    static std::vector<Space::PerSpaceStatic> kept;
    return kept;
}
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
    if (current == this) {
        Switch(*this, Default());
        current = nullptr;
    }
    for (std::size_t i = 0; i < asides_.size(); ++i)
        if (asides_[i] != nullptr) Kept()[i].destroy(asides_[i]);
}

Space& Space::Default() {
    static Space* space = new Space();  // never freed: components of the game may outlive statics
    return *space;
}

Space& Space::Current() {
    return current != nullptr ? *current : Default();
}

Space::Enter::Enter(Space& space) : previous_(current) {
    Switch(Current(), space);
    current = &space;
}
Space::Enter::~Enter() {
    Space& back = previous_ != nullptr ? *previous_ : Default();
    Switch(Current(), back);
    current = previous_;
}

void Space::KeepPerSpace(const PerSpaceStatic& kept) {
    Kept().push_back(kept);
}

void* Space::Aside(std::size_t index) {
    if (asides_.size() <= index) asides_.resize(index + 1, nullptr);
    if (asides_[index] == nullptr) asides_[index] = Kept()[index].make();
    return asides_[index];
}

void Space::Switch(Space& from, Space& to) {
    if (&from == &to) return;
    const auto& kept = Kept();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        kept[i].swap(from.Aside(i));  // the static's value goes aside in `from`...
        kept[i].swap(to.Aside(i));    // ...and `to`'s comes in, leaving a spare aside
    }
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
