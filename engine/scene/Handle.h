#pragma once
// A reference to a node or component that reads empty once its target is destroyed. Keep these, not
// raw pointers, across frames. Get() returns a pointer valid until the end of the current frame.

#include <memory>

namespace engine {

template <typename T>
class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(const std::shared_ptr<T>& target) : target_(target) {}
    template <typename U>
    Handle(const Handle<U>& other) : target_(other.Weak()) {}

    T* Get() const {
        auto p = target_.lock();
        if (!p || p->IsDestroyed()) return nullptr;
        return p.get();
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    void Reset() { target_.reset(); }
    const std::weak_ptr<T>& Weak() const { return target_; }

  private:
    std::weak_ptr<T> target_;
};

// Handle to `p` (a node or component that lives in the scene); empty for nullptr.
template <typename T>
Handle<T> HandleOf(T* p) {
    if (!p) return {};
    return Handle<T>(std::static_pointer_cast<T>(p->shared_from_this()));
}

}  // namespace engine
