#pragma once
// The web server's log: one line per event that matters, to standard error and, when set, a file.
// Thread-safe; lines are written in order by a thread of their own, so logging never makes a request
// wait for the output. Never given secrets: callers log endpoints, statuses and ids, not tokens or
// bodies.

#include <cstdint>
#include <string>
#include <string_view>

namespace dorvek::web {

class ServerLog {
  public:
    static void Info(std::string_view line);
    static void Warning(std::string_view line);
    static void Error(std::string_view line);
    // Also append to this file (empty: standard error only). False when it cannot be opened. Once the
    // file reaches `maxBytes` (0: never) it is renamed FILE.1 (older ones shift up to FILE.`keep`, the
    // oldest removed) and a new one is started.
    static bool SetFile(const std::string& path, std::uint64_t maxBytes = 0, int keep = 0);
    static void SetConsole(bool enabled);
    // Writes every line logged so far before returning (they are written soon anyway, and at exit).
    static void Flush();
};

}  // namespace dorvek::web
