#pragma once
// Loading editor-authored assets by path, relative to the loadable-assets roots: the repository's
// assets/ (or $DORVEK_ASSETS_DIR) and the build's generated assets (the resource index). A path names
// a file without its extension ("Configs/Core" finds "Configs/Core.json"); an exact name also works.
// Reads are cached for text and templates; assets are read-only at run time.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Json.h"

namespace engine {

class Assets {
  public:
    // The file for `path`, trying the exact name then the extensions .json, .txt, .png, .ogg, .wav, .obj
    // in every root in order; nothing when absent. Paths that climb out of a root ("..") are refused.
    static std::optional<std::filesystem::path> Resolve(const std::string& path);
    static bool Exists(const std::string& path) { return Resolve(path).has_value(); }
    static std::optional<std::string> ReadText(const std::string& path);
    // Parsed JSON, or nothing (a parse failure is logged with the path).
    static std::optional<Json> ReadJson(const std::string& path);

    static const std::vector<std::filesystem::path>& Roots();
    // Adds a root searched after the existing ones.
    static void AddRoot(const std::filesystem::path& root);
    static void SetRoots(std::vector<std::filesystem::path> roots);
    static void ClearCache();
};

}  // namespace engine
