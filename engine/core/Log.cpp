/*
 * Filters messages by level, prints them to standard error and passes them to subscribers on the
 * writing thread. Everything goes out through Write; the exception helpers build a text and hand
 * it over as an error. One process-wide LogState guards the subscriber list with a mutex, while
 * the minimum level and console switch are atomics, so a dropped message never takes that mutex.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {
namespace {

// Shared ownership lets Write copy the list cheaply and keeps a subscriber alive through a call
// even if it is unsubscribed meanwhile.
struct Entry {
    std::uint64_t id;
    std::shared_ptr<Log::Subscriber> fn;
};

// DORVEK_LOG_LEVEL ("debug", "info", "warning", "error") sets the starting minimum; info by default.
LogLevel StartingLevel() {
    const char* env = std::getenv("DORVEK_LOG_LEVEL");
    const std::string name = env != nullptr ? env : "";
    // The match is exact: "warning" gives Warning, while "Warning", an unknown word or an unset
    // variable ends at Info.
    for (LogLevel level : {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error})
        if (name == LogLevelName(level)) return level;
    return LogLevel::Info;
}

struct LogState {
    std::mutex mutex;
    std::vector<Entry> subscribers;
    std::uint64_t nextId = 1;
    std::atomic<int> minimum{static_cast<int>(StartingLevel())};
    std::atomic<bool> console{true};
};

LogState& State() {
    static LogState* state = new LogState();  // never destroyed: threads may log during exit
    return *state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    // Relies on the numeric order of LogLevel: with the minimum at Warning (2), Info (1) returns
    // here before the text is copied.
    if (static_cast<int>(level) < s.minimum.load()) return;
    std::string text(message);
    if (s.console.load()) {
        std::fprintf(stderr, "%s: %s\n", LogLevelName(level), text.c_str());
    }
    // Calling from a copy, after the mutex is released, means a subscriber that uses Log itself
    // does not deadlock on it.
    std::vector<std::shared_ptr<Subscriber>> copy;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        copy.reserve(s.subscribers.size());
        for (auto& e : s.subscribers) copy.push_back(e.fn);
    }
    for (auto& fn : copy) {
        try {
            (*fn)(level, text);
        } catch (...) {
            // A failing log subscriber must never take the writer down; there is nowhere to report it.
        }
    }
}

void Log::Exception(std::string_view context, const std::exception& e) {
    std::string text(context);
    if (!text.empty()) text += ": ";
    text += e.what();
    Write(LogLevel::Error, text);
}

void Log::CurrentException(std::string_view context) {
    try {
        // Rethrows the exception being handled to learn its type, so this must run inside a catch
        // block; with no active exception the program terminates.
        throw;
    } catch (const std::exception& e) {
        Exception(context, e);
    } catch (...) {
        std::string text(context);
        Write(LogLevel::Error, text + ": unknown exception");
    }
}

std::uint64_t Log::Subscribe(Subscriber subscriber) {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::uint64_t id = s.nextId++;
    s.subscribers.push_back({id, std::make_shared<Subscriber>(std::move(subscriber))});
    return id;
}

void Log::Unsubscribe(std::uint64_t id) {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::erase_if(s.subscribers, [id](const Entry& e) { return e.id == id; });
}

void Log::SetMinimumLevel(LogLevel level) {
    State().minimum = static_cast<int>(level);
}
LogLevel Log::MinimumLevel() {
    return static_cast<LogLevel>(State().minimum.load());
}
void Log::SetConsoleOutput(bool enabled) {
    State().console = enabled;
}

}  // namespace engine
