#pragma once
// Pool<T>: `capacity` objects made once, handed out in turn forever. Peek() does not know whether an
// earlier user still holds the object it returns; owners keep their use below the capacity.

#include <cstddef>
#include <memory>
#include <vector>

namespace Dorvek::Network::Internal {

template <typename T>
class Pool {
  public:
    explicit Pool(int capacity) {
        items_.reserve(static_cast<std::size_t>(capacity > 0 ? capacity : 0));
        for (int i = 0; i < capacity; ++i) items_.push_back(std::make_unique<T>());
    }

    // The element at (counter modulo count); advances the counter.
    T& Peek() { return *items_[counter_++ % items_.size()]; }
    int Count() const { return static_cast<int>(items_.size()); }
    T& operator[](int i) { return *items_[static_cast<std::size_t>(i)]; }
    const T& operator[](int i) const { return *items_[static_cast<std::size_t>(i)]; }
    // Forgets every object (the pool is then empty until replaced).
    void Clear() {
        items_.clear();
        counter_ = 0;
    }

  private:
    std::vector<std::unique_ptr<T>> items_;
    std::size_t counter_ = 0;
};

}  // namespace Dorvek::Network::Internal
