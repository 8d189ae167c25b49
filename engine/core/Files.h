#pragma once
// Whole-file reads and crash-safe writes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Files {
  public:
    // The file's bytes, or nothing when it is missing or unreadable (no log: callers decide).
    static std::optional<std::string> Read(const std::filesystem::path& path);
    // Writes a temporary file beside `path`, flushes it to disk and renames it over `path`, so a
    // crash at any moment leaves either the old or the new content, never a torn file.
    // Returns false (and logs why) on failure; the old file is then untouched.
    static bool WriteAtomic(const std::filesystem::path& path, std::string_view bytes);
    // Deletes the temporary files that WriteAtomic calls left in `folder` (and below) when a crash or
    // a kill interrupted them: those whose writing process no longer runs. Returns how many.
    static int RemoveInterruptedWrites(const std::filesystem::path& folder);
};

}  // namespace engine
