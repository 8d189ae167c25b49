#pragma once
// The application's writable folders. Desktop: SDL's preference path for the data folder and a
// "cache" folder beside it. DORVEK_DATA_DIR and DORVEK_CACHE_DIR override them (tests, tools, bots).
// Both folders exist once their accessor has returned.

#include <filesystem>

namespace engine {

class Folders {
  public:
    static std::filesystem::path Data();
    static std::filesystem::path Cache();
    // Replaces both folders for the rest of the process (tests use a fresh temporary pair).
    static void Override(const std::filesystem::path& data, const std::filesystem::path& cache);
};

}  // namespace engine
