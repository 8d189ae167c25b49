#pragma once
// An engine space: the state of one running playground. Its nodes and components (World), its Bullet
// world (Physics), its routines (Scheduler, Tasks), its clocks (Time), its frame loop's step
// accumulator and events (Engine) and its drawn poses (PoseInterpolation). The static calls of those
// classes reach the current space, so code written for one playground runs unchanged in any of them.
// The game has one space (Default); the bot host gives each room it serves a space of its own, and
// every test gets a fresh one.
//
// One thread runs the spaces: whoever switches (Enter) keeps each space's objects to the time it is
// current. A space's objects must be touched, and let go of, only while it is current.

#include <cstddef>
#include <vector>

namespace engine {

class Space {
  public:
    Space();
    // Destroys its nodes and routines (while it is current), then its state, newest first. A space may
    // end inside its own Enter (the default space stands in until that Enter ends), not inside an Enter
    // of another space begun while it was current.
    ~Space();
    Space(const Space&) = delete;
    Space& operator=(const Space&) = delete;

    // The space the static calls reach: the one last entered, else Default.
    static Space& Current();
    // The process's own space; it lives as long as the process.
    static Space& Default();

    // Makes `space` current until the scope ends; the one current before comes back then.
    class Enter {
      public:
        explicit Enter(Space& space);
        ~Enter();
        Enter(const Enter&) = delete;
        Enter& operator=(const Enter&) = delete;

      private:
        Space* previous_;
    };

    // This space's T, made on first use: each engine module keeps its state for a space here, and a
    // game module may keep what belongs to one playground (one room) the same way.
    template <typename T>
    T& Local() {
        const std::size_t id = SlotOf<T>();
        if (id < slots_.size() && slots_[id] != nullptr) return *static_cast<T*>(slots_[id]);
        T* made = new T();
        Keep(id, made, [](void* p) { delete static_cast<T*>(p); });
        return *made;
    }

    // A static of the process whose value belongs to a space (a game's global that is really one
    // room's): the current space's value stands in the static itself, every other space keeps its own
    // aside, and entering a space swaps them. `make` gives a new space's value, `swap` exchanges the
    // static's contents with an aside value. Register at static initialisation, before any Enter.
    struct PerSpaceStatic {
        void* (*make)();
        void (*swap)(void* aside);
        void (*destroy)(void* aside);
    };
    static void KeepPerSpace(const PerSpaceStatic& kept);

  private:
    using Destroy = void (*)(void*);
    // Swaps every per-space static from `from`'s values to `to`'s.
    static void Switch(Space& from, Space& to);
    void* Aside(std::size_t index);
    template <typename T>
    static std::size_t SlotOf() {
        static const std::size_t id = NewSlot();
        return id;
    }
    static std::size_t NewSlot();
    void Keep(std::size_t id, void* object, Destroy destroy);

    struct Made {
        std::size_t id;
        void* object;
        Destroy destroy;
    };
    std::vector<void*> slots_;   // by slot id
    std::vector<Made> made_;     // in the order they were made
    std::vector<void*> asides_;  // by per-space static, made when first needed
};

}  // namespace engine
