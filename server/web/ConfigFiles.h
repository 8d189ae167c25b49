#pragma once
// The remote configuration files dorvek-web serves ("{configs}/{version}/config.txt"): the seeding of
// a default one at first start, its repair at every start, and reading one for a request.

#include <filesystem>
#include <optional>
#include <string>

namespace dorvek::web {

struct ServerSettings;

// In the default folder (dataDir/configs), makes sure "1/config.txt" exists and is not empty, writing
// "{}" (all defaults to the game) atomically when it is missing or empty, and removes temporaries an
// interrupted write left. An operator's own folder (--configs) is never written: a missing folder or
// an empty file there is reported in the log. Never throws.
void SeedAndRepairConfigs(const ServerSettings& settings);

// The text of a version's file; nothing when it is missing, unreadable or empty (an empty file is
// never a configuration: it is a write that did not finish).
std::optional<std::string> ReadConfigFile(const std::filesystem::path& file);

// Writes `text` to a temporary beside `path`, flushes it and renames it over `path`, so a crash leaves
// the old file or the new one, never a torn or empty one. False (nothing changed) on failure.
bool WriteFileAtomic(const std::filesystem::path& path, const std::string& text);

}  // namespace dorvek::web
