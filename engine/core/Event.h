#pragma once
// engine::Event: a multicast callback list with safe invocation. Each subscriber is called separately;
// one that throws is logged and the rest still run. Subscribing or unsubscribing from inside a call is
// allowed: the call sees the subscribers present when it began, less those removed meanwhile.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

using EventToken = std::uint64_t;

template <typename... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;

    EventToken Add(Handler handler) {
        EventToken token = nextToken_++;
        entries_.push_back(std::make_unique<Entry>(Entry{token, std::move(handler), true}));
        return token;
    }
    void Remove(EventToken token) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->token != token || !(*it)->alive) continue;
            (*it)->alive = false;
            // While a call is running the entry stays where it is (it may be the one running).
            if (depth_ > 0)
                dirty_ = true;
            else
                entries_.erase(it);
            return;
        }
    }
    void Clear() {
        for (auto& e : entries_) e->alive = false;
        if (depth_ > 0)
            dirty_ = true;
        else
            entries_.clear();
    }
    std::size_t Count() const {
        std::size_t n = 0;
        for (auto& e : entries_) n += e->alive ? 1 : 0;
        return n;
    }

    // Calls every subscriber; a throwing subscriber is logged under `source` and skipped. Allocates
    // nothing: subscribers added during the call are first called by the next one.
    void Invoke(Args... args, const char* source = "[Event]") const {
        if (entries_.empty()) return;
        ++depth_;
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Entry* e = entries_[i].get();
            if (!e->alive) continue;
            try {
                e->handler(args...);
            } catch (...) {
                Log::CurrentException(std::string(source) + " subscriber failed");
            }
        }
        if (--depth_ == 0 && dirty_) {
            dirty_ = false;
            std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->alive; });
        }
    }

  private:
    struct Entry {
        EventToken token;
        Handler handler;
        bool alive;
    };
    // Entries live on the heap so one that is running stays put while others are added.
    mutable std::vector<std::unique_ptr<Entry>> entries_;
    mutable int depth_ = 0;
    mutable bool dirty_ = false;
    EventToken nextToken_ = 1;
};

}  // namespace engine
