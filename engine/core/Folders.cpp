/*
 * Works out the data and cache folders on first use and remembers them. An override set beforehand
 * wins, then the environment variable, then a subfolder of the preference path. The accessors
 * create the folder on each call, so one deleted while running comes back.
 */
#include "engine/core/Folders.h"

#include <SDL.h>

#include <cstdlib>
#include <optional>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
std::optional<std::filesystem::path> data_;
std::optional<std::filesystem::path> cache_;

std::filesystem::path Ensure(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    // A failure is only logged, and the caller still gets the path.
    if (ec) Log::Error("[Folders] Cannot create " + p.string() + ": " + ec.message());
    return p;
}

std::filesystem::path PreferencePath() {
    char* pref = SDL_GetPrefPath("Dorvek", "Dorvek");
    std::filesystem::path p;
    if (pref) {
        p = pref;
        // SDL allocated the string, so SDL must free it, after the path has copied it.
        SDL_free(pref);
    } else {
        const char* home = std::getenv("HOME");
        p = std::filesystem::path(home ? home : ".") / ".local/share/Dorvek/Dorvek";
    }
    return p;
}
}  // namespace

std::filesystem::path Folders::Data() {
    static std::optional<std::filesystem::path> swept;
    if (!data_) {
        const char* env = std::getenv("DORVEK_DATA_DIR");
        // An empty variable counts as unset.
        data_ = env && *env ? std::filesystem::path(env) : PreferencePath() / "data";
    }
    Ensure(*data_);
    // Saves a kill interrupted left their temporaries behind; the first use of a folder clears them.
    if (swept != data_) {
        // Remembers which folder was swept, not just that one was, so a folder set later by
        // Override gets its own sweep. Later calls for the same folder skip the recursive walk.
        swept = data_;
        Files::RemoveInterruptedWrites(*data_);
    }
    return *data_;
}

std::filesystem::path Folders::Cache() {
    if (!cache_) {
        const char* env = std::getenv("DORVEK_CACHE_DIR");
        cache_ = env && *env ? std::filesystem::path(env) : PreferencePath() / "cache";
    }
    return Ensure(*cache_);
}

void Folders::Override(const std::filesystem::path& data, const std::filesystem::path& cache) {
    // Nothing is created here; the next Data or Cache call does that.
    data_ = data;
    cache_ = cache;
}

}  // namespace engine
