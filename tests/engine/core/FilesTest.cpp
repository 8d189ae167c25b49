// Crash-safe writes: the temporaries of writes a kill interrupted are removed at the next start, while
// a live writer's temporary and every other file are left alone.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Files.h"

namespace fs = std::filesystem;

TEST(FilesTest, TemporariesOfInterruptedWritesAreRemovedAndNothingElse) {
    const fs::path dir = fs::temp_directory_path() / ("dorvek-files-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    // A writer that is gone: a child process that has exited (its pid no longer runs).
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    const std::string live = std::to_string(::getpid());
    for (const fs::path& p :
         {dir / ("save.json.tmp" + dead + "_0"), dir / "sub" / ("a.dorvek.tmp" + dead + "_17"),
          dir / ("save.json.tmp" + live + "_3"), dir / "save.json", dir / "notes.tmp", dir / "x.tmp12_",
          dir / "y.tmpab_1"})
        std::ofstream(p) << "x";
    ASSERT_TRUE(engine::Files::WriteAtomic(dir / "save.json", "{}"));

    EXPECT_EQ(engine::Files::RemoveInterruptedWrites(dir), 2);
    EXPECT_FALSE(fs::exists(dir / ("save.json.tmp" + dead + "_0")));
    EXPECT_FALSE(fs::exists(dir / "sub" / ("a.dorvek.tmp" + dead + "_17")));
    for (const char* kept : {"save.json", "notes.tmp", "x.tmp12_", "y.tmpab_1"})
        EXPECT_TRUE(fs::exists(dir / kept)) << kept;
    EXPECT_TRUE(fs::exists(dir / ("save.json.tmp" + live + "_3")));
    EXPECT_EQ(engine::Files::Read(dir / "save.json").value(), "{}");
    fs::remove_all(dir);
}
