/*
 * Turns asset paths into files and file contents, over one process-wide state that holds the
 * ordered search roots and a text cache. JSON reads go through text reads, which resolve the path
 * on a cache miss. The first use of that state fills the roots from the environment, so variables
 * set later have no effect.
 */
#include "engine/assets/Assets.h"

#include <cstdlib>
#include <unordered_map>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#ifndef DORVEK_DEFAULT_ASSETS_DIR
#define DORVEK_DEFAULT_ASSETS_DIR "assets"
#endif
#ifndef DORVEK_GENERATED_ASSETS_DIR
#define DORVEK_GENERATED_ASSETS_DIR ""
#endif

namespace engine {
namespace {
struct AssetState {
    bool initialised = false;
    std::vector<std::filesystem::path> roots;
    std::unordered_map<std::string, std::string> textCache;
};
AssetState& A() {
    static AssetState a;
    // The flag, rather than an empty root list, marks the first call, so SetRoots can leave the
    // list empty without the defaults coming back.
    if (!a.initialised) {
        a.initialised = true;
        const char* env = std::getenv("DORVEK_ASSETS_DIR");
        // A variable set to an empty string counts as unset.
        a.roots.emplace_back(env && *env ? env : DORVEK_DEFAULT_ASSETS_DIR);
        const char* gen = std::getenv("DORVEK_GENERATED_ASSETS_DIR");
        std::string g = gen && *gen ? gen : DORVEK_GENERATED_ASSETS_DIR;
        if (!g.empty()) a.roots.emplace_back(g);
    }
    return a;
}

bool SafeRelative(const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_absolute()) return false;
    // Whole components are compared: "a..b" passes, while "x/../y" is refused although it stays
    // inside the root.
    for (auto& part : p)
        if (part == "..") return false;
    return !path.empty();
}
}  // namespace

std::optional<std::filesystem::path> Assets::Resolve(const std::string& path) {
    if (!SafeRelative(path)) return std::nullopt;
    static const char* kExtensions[] = {"", ".json", ".txt", ".png", ".ogg", ".wav", ".obj"};
    for (auto& root : A().roots) {
        // Extensions are the inner loop, so "x.obj" in the first root beats an exact "x" in the
        // second.
        for (const char* ext : kExtensions) {
            std::filesystem::path candidate = root / (path + ext);
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Assets::ReadText(const std::string& path) {
    auto& cache = A().textCache;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto file = Resolve(path);
    if (!file) return std::nullopt;
    auto text = Files::Read(*file);
    if (!text) {
        Log::Error("[Assets] Cannot read " + file->string());
        return std::nullopt;
    }
    cache.emplace(path, *text);
    return text;
}

std::optional<Json> Assets::ReadJson(const std::string& path) {
    auto text = ReadText(path);
    if (!text) return std::nullopt;
    try {
        return Json::parse(*text);
    } catch (const std::exception& e) {
        Log::Exception("[Assets] " + path + " is not valid JSON", e);
        return std::nullopt;
    }
}

const std::vector<std::filesystem::path>& Assets::Roots() {
    return A().roots;
}
void Assets::AddRoot(const std::filesystem::path& root) {
    // The cache can stay: its text came from an earlier root, which still wins over one added
    // last.
    A().roots.push_back(root);
}
void Assets::SetRoots(std::vector<std::filesystem::path> roots) {
    A().roots = std::move(roots);
    A().textCache.clear();
}
void Assets::ClearCache() {
    A().textCache.clear();
}

}  // namespace engine
