#include "server/web/ServerLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace dorvek::web {

namespace {

std::mutex& LogMutex() {
    static std::mutex m;
    return m;
}
std::FILE* logFile = nullptr;
bool console = true;

void Write(const char* level, std::string_view line) {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    std::lock_guard lock(LogMutex());
    if (console)
        std::fprintf(stderr, "%s %s %.*s\n", stamp, level, static_cast<int>(line.size()), line.data());
    if (logFile != nullptr) {
        std::fprintf(logFile, "%s %s %.*s\n", stamp, level, static_cast<int>(line.size()), line.data());
        std::fflush(logFile);
    }
}

}  // namespace

void ServerLog::Info(std::string_view line) {
    Write("INFO", line);
}
void ServerLog::Warning(std::string_view line) {
    Write("WARN", line);
}
void ServerLog::Error(std::string_view line) {
    Write("ERROR", line);
}

bool ServerLog::SetFile(const std::string& path) {
    std::lock_guard lock(LogMutex());
    if (logFile != nullptr) std::fclose(logFile);
    logFile = nullptr;
    if (path.empty()) return true;
    logFile = std::fopen(path.c_str(), "a");
    return logFile != nullptr;
}

void ServerLog::SetConsole(bool enabled) {
    std::lock_guard lock(LogMutex());
    console = enabled;
}

}  // namespace dorvek::web
