/*
 * Calls handlers in the order they were added and tolerates changes made from inside a handler.
 * Remove and Clear mark entries dead, and Compact erases them once depth_ is 0, so a running
 * handler is not destroyed under itself.
 */
#include "framework/network/PayloadEvent.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace Dorvek::Network {

PayloadEvent::Token PayloadEvent::Add(Handler handler) {
    // Tokens count up and are not reused, so a late Remove with an old token cannot hit a newer
    // handler.
    const Token token = nextToken_++;
    entries_.push_back(std::make_unique<Entry>(Entry{token, std::move(handler), true}));
    return token;
}

void PayloadEvent::Remove(Token token) {
    for (auto& e : entries_) {
        if (e->token == token && e->alive) {
            e->alive = false;
            dirty_ = true;
        }
    }
    if (depth_ == 0) Compact();
}

void PayloadEvent::Clear() {
    for (auto& e : entries_) e->alive = false;
    dirty_ = true;
    if (depth_ == 0) Compact();
}

std::size_t PayloadEvent::Count() const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                  [](const std::unique_ptr<Entry>& e) { return e->alive; }));
}

void PayloadEvent::Compact() {
    if (!dirty_) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const std::unique_ptr<Entry>& e) { return !e->alive; }),
                   entries_.end());
    dirty_ = false;
}

void PayloadEvent::Invoke(const std::uint8_t* bytes, std::uint8_t size) {
    // Entries are reached by index, so an Add during the call (which may move the vector) is safe;
    // removals only mark entries until the outermost call ends.
    const std::size_t count = entries_.size();
    ++depth_;
    for (std::size_t i = 0; i < count && i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (!e.alive) continue;
        try {
            Handler& h = e.handler;
            if (h) h(bytes, size);
        } catch (...) {
            engine::Log::CurrentException("[Network] [NetPlayer] OnReceived handler failed");
        }
    }
    // Handlers may call Invoke again: the inner call brings depth_ from 2 to 1 and leaves dead
    // entries in place, and the outer one, reaching 0, erases them.
    if (--depth_ == 0) Compact();
}

}  // namespace Dorvek::Network
