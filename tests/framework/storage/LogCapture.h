/*
 * Subscribes to the engine log and stores each line with its level under a mutex, so logging and
 * queries may happen on different threads. Captured lines are not cleared, so a check on one step
 * needs a capture opened just before it.
 */
#pragma once
// Collects log lines for the lifetime of the object, so tests can check what was (or was not) said.

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace dorvek::test {

class LogCapture {
  public:
    // The callback keeps a pointer to this object, which must stay in place; the mutex member
    // already rules out copying and moving.
    LogCapture() {
        id_ = engine::Log::Subscribe([this](engine::LogLevel level, const std::string& message) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back({level, message});
        });
    }
    // Runs before the members are destroyed, while the mutex and the lines still exist.
    ~LogCapture() { engine::Log::Unsubscribe(id_); }

    // The level must match exactly; a more severe line does not count.
    bool Contains(const std::string& part, engine::LogLevel level) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& l : lines_) {
            if (l.level == level && l.message.find(part) != std::string::npos) return true;
        }
        return false;
    }
    bool Contains(const std::string& part) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& l : lines_) {
            if (l.message.find(part) != std::string::npos) return true;
        }
        return false;
    }
    std::size_t CountAtLeast(engine::LogLevel level) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t n = 0;
        for (const auto& l : lines_) n += l.level >= level ? 1 : 0;
        return n;
    }

  private:
    struct Line {
        engine::LogLevel level;
        std::string message;
    };
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    std::uint64_t id_ = 0;
};

}  // namespace dorvek::test
