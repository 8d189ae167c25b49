#pragma once
// Loads a configuration asset of the game's car layer ("Configs/<name>.json" under the assets folder)
// into a plain record. A missing or malformed asset is logged and gives the record's defaults, so a
// bad asset never stops the game: the defaults are a playable configuration.

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace game {

inline std::filesystem::path AssetsRoot() {
    if (const char* dir = std::getenv("DORVEK_ASSETS_DIR"); dir != nullptr && *dir != '\0') return dir;
    return "assets";
}

template <typename T>
T LoadConfigAsset(const std::string& name) {
    const auto path = AssetsRoot() / "Configs" / (name + ".json");
    auto text = engine::Files::Read(path);
    if (!text) {
        engine::Log::Error("[Config] Missing asset " + path.string() + "; using defaults");
        return T{};
    }
    try {
        return engine::Json::parse(*text).template get<T>();
    } catch (const std::exception& e) {
        engine::Log::Exception("[Config] Can't read asset " + path.string() + "; using defaults", e);
        return T{};
    }
}

}  // namespace game
