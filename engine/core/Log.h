#pragma once
// The engine's log: levelled plain-text messages, written to standard error and to subscribers.
// Messages carry their source as a bracketed tag at the start ("[Account] Loaded player data.").
// Thread-safe: any thread may write; subscribers are called on the writing thread, under no lock of ours
// that they could deadlock on (they must not unsubscribe themselves from inside the call).

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

const char* LogLevelName(LogLevel level);

class Log {
  public:
    using Subscriber = std::function<void(LogLevel, const std::string&)>;

    static void Write(LogLevel level, std::string_view message);
    static void Debug(std::string_view message) { Write(LogLevel::Debug, message); }
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    // Logs an exception as an error: the context, then the exception's type-independent message.
    static void Exception(std::string_view context, const std::exception& e);
    // Logs whatever std::current_exception() holds; for catch (...) blocks.
    static void CurrentException(std::string_view context);

    // Returns an id for Unsubscribe. Subscribers see every message at or above the minimum level.
    static std::uint64_t Subscribe(Subscriber subscriber);
    static void Unsubscribe(std::uint64_t id);

    // Messages below this level are dropped everywhere (default Info, or DORVEK_LOG_LEVEL: "debug",
    // "info", "warning", "error"; tests may lower it).
    static void SetMinimumLevel(LogLevel level);
    static LogLevel MinimumLevel();
    // Standard error output can be silenced (tools printing machine-readable output do).
    static void SetConsoleOutput(bool enabled);
};

}  // namespace engine
