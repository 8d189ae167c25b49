#pragma once
// engine::Event: a multicast callback list with safe invocation. Each subscriber is called separately;
// one that throws is logged and the rest still run. Subscribing or unsubscribing from inside a call is
// allowed: the call works on the list as it was when Invoke began (removed subscribers are skipped).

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
        entries_.push_back(std::make_shared<Entry>(Entry{token, std::move(handler), true}));
        return token;
    }
    void Remove(EventToken token) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->token == token) {
                (*it)->alive = false;
                entries_.erase(it);
                return;
            }
        }
    }
    void Clear() {
        for (auto& e : entries_) e->alive = false;
        entries_.clear();
    }
    std::size_t Count() const { return entries_.size(); }

    // Calls every subscriber; a throwing subscriber is logged under `source` and skipped.
    void Invoke(Args... args, const char* source = "[Event]") const {
        if (entries_.empty()) return;
        auto snapshot = entries_;
        for (auto& e : snapshot) {
            if (!e->alive) continue;
            try {
                e->handler(args...);
            } catch (...) {
                Log::CurrentException(std::string(source) + " subscriber failed");
            }
        }
    }

private:
    struct Entry {
        EventToken token;
        Handler handler;
        bool alive;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    EventToken nextToken_ = 1;
};

}  // namespace engine
