// Every test process gets its own empty data and cache folders, so tests never see each other's saves
// nor the developer's own game data, and the shared seed is printed so a failure replays exactly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string templ = (fs::temp_directory_path() / "dorvek-test-XXXXXX").string();
    char* made = ::mkdtemp(templ.data());
    if (made != nullptr) {
        fs::path root(made);
        fs::create_directories(root / "data");
        fs::create_directories(root / "cache");
        ::setenv("DORVEK_DATA_DIR", (root / "data").c_str(), 0);
        ::setenv("DORVEK_CACHE_DIR", (root / "cache").c_str(), 0);
    }
#ifdef DORVEK_SOURCE_DIR
    ::setenv("DORVEK_ASSETS_DIR", DORVEK_SOURCE_DIR "/assets", 0);
#endif
    // engine::Random and the seeded simulators read the seed from the environment on first use.
    std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    if (const char* s = std::getenv("DORVEK_TEST_SEED")) seed = std::strtoull(s, nullptr, 10);
    ::setenv("DORVEK_TEST_SEED", std::to_string(seed).c_str(), 1);
    std::printf("test seed: %llu (set DORVEK_TEST_SEED to replay)\n", static_cast<unsigned long long>(seed));
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    if (made != nullptr && std::getenv("DORVEK_KEEP_TEST_DIR") == nullptr) {
        std::error_code ec;
        fs::remove_all(made, ec);
    }
    return rc;
}
