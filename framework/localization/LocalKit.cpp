/*
 * Looks up user-visible texts by key and current language in one map, kept in a function-local
 * static beside the language settings, the file lister and the change event. OnRuntimeInitialize
 * refills that state: it asks the lister for paths, reads each one as an asset and hands the text
 * to LoadFromJson, which merges it into the map. Lookups go through GetInto, which falls back to
 * the key, so a lookup made before the tables are loaded yields the key and not an error.
 */
#include "framework/localization/LocalKit.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "engine/assets/Assets.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"

namespace Dorvek::Localization {

namespace {

// Lets the map be searched with a string_view as it stands: is_transparent here and
// std::equal_to<> in the map enable the mixed-type find together. Without both, a lookup would
// first have to build a std::string.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct State {
    std::unordered_map<std::string, std::vector<std::string>, StringHash, std::equal_to<>> strings;
    bool isRtl = false;
    int languageIndex = 0;
    LocalKit::FileLister lister;
    engine::Event<> languageChanged;

    State() { strings.reserve(64); }
};

State& S() {
    static State state;
    return state;
}

constexpr const char* kIndexKey = "LocalKit.Index";
constexpr const char* kRtlKey = "LocalKit.Rtl";

}  // namespace

bool LocalKit::IsRtl() {
    return S().isRtl;
}
int LocalKit::LanguageIndex() {
    return S().languageIndex;
}

bool LocalKit::Exist(std::string_view key) {
    return S().strings.find(key) != S().strings.end();
}

std::string LocalKit::Get(std::string_view key) {
    std::string out;
    GetInto(key, out);
    return out;
}

void LocalKit::GetInto(std::string_view key, std::string& out) {
    const State& state = S();
    auto it = state.strings.find(key);
    const int index = state.languageIndex;
    // SetLanguageIndex accepts any int and keys may hold lists of different lengths, so the range
    // is checked per key: with two texts and index 2, the key itself comes out.
    if (it == state.strings.end() || index < 0 || static_cast<std::size_t>(index) >= it->second.size())
        out.assign(key);
    else
        out.assign(it->second[static_cast<std::size_t>(index)]);
}

void LocalKit::SetLanguageIndex(int languageIndex, bool rtl) {
    State& state = S();
    state.isRtl = rtl;
    state.languageIndex = languageIndex;
    engine::Settings::SetInt(kIndexKey, languageIndex);
    engine::Settings::SetInt(kRtlKey, rtl ? 1 : 0);
    // Raised last, so a handler that calls Get or IsRtl already sees the new language.
    state.languageChanged.Invoke("[LocalKit] LanguageChanged");
}

bool LocalKit::LoadFromJson(std::string_view json) {
    engine::Json parsed;
    try {
        parsed = engine::Json::parse(json.begin(), json.end());
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[LocalKit] table is not JSON: ") + e.what());
        return false;
    }
    if (!parsed.is_object()) {
        engine::Log::Error("[LocalKit] table is not a JSON object");
        return false;
    }
    State& state = S();
    for (auto& [key, value] : parsed.items()) {
        bool valid = value.is_array();
        if (valid) {
            // One element that is not a string rejects the whole key. An empty array passes: Exist
            // is then true, yet Get still returns the key.
            for (const auto& text : value) valid = valid && text.is_string();
        }
        if (!valid) {
            engine::Log::Warning("[LocalKit] key \"" + key + "\" skipped: its value is not a list of texts");
            continue;
        }
        std::vector<std::string> texts;
        texts.reserve(value.size());
        for (const auto& text : value) texts.push_back(text.get<std::string>());
        // Replaces the whole list and does not merge by language: where an earlier table gave two
        // texts and this one gives one, index 1 falls back to the key.
        state.strings.insert_or_assign(key, std::move(texts));
    }
    return true;
}

// Paths are relative to their root and lose the extension: LocalKit/ui/menu.json becomes
// LocalKit/ui/menu. Sorting is within one root; a path already found under an earlier root keeps
// its place and is not added again.
std::vector<std::string> LocalKit::ListAssetFolder() {
    std::vector<std::string> paths;
    for (const auto& root : engine::Assets::Roots()) {
        const std::filesystem::path folder = root / "LocalKit";
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) continue;
        std::vector<std::string> found;
        // The error_code overloads keep file system errors from throwing; a failed step ends the
        // walk of this root, and the paths found so far are kept.
        for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
            std::filesystem::path relative = std::filesystem::relative(it->path(), root, ec);
            if (ec) continue;
            relative.replace_extension();
            found.push_back(relative.generic_string());
        }
        std::sort(found.begin(), found.end());
        for (auto& p : found) {
            if (std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(std::move(p));
        }
    }
    return paths;
}

void LocalKit::SetFileLister(FileLister lister) {
    S().lister = std::move(lister);
}

void LocalKit::OnRuntimeInitialize() {
    State& state = S();
    state.strings.clear();
    state.isRtl = engine::Settings::GetInt(kRtlKey, 0) > 0;
    state.languageIndex = engine::Settings::GetInt(kIndexKey, 0);
    std::vector<std::string> files;
    try {
        // A lister that throws leaves the list empty, so start-up goes on without tables.
        files = state.lister ? state.lister() : ListAssetFolder();
    } catch (...) {
        engine::Log::CurrentException("[LocalKit] listing the tables failed");
    }
    for (const auto& path : files) {
        std::optional<std::string> text = engine::Assets::ReadText(path);
        if (!text) {
            engine::Log::Warning("[LocalKit] table not found: " + path);
            continue;
        }
        if (!LoadFromJson(*text)) engine::Log::Warning("[LocalKit] table skipped: " + path);
    }
}

engine::Event<>& LocalKit::LanguageChanged() {
    return S().languageChanged;
}

std::size_t LocalKit::Count() {
    return S().strings.size();
}

std::vector<std::string> LocalKit::Keys() {
    std::vector<std::string> keys;
    keys.reserve(S().strings.size());
    for (const auto& [key, texts] : S().strings) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

void LocalKit::ResetForTests() {
    State& state = S();
    state.strings.clear();
    state.isRtl = false;
    state.languageIndex = 0;
    state.lister = nullptr;
    state.languageChanged.Clear();
}

}  // namespace Dorvek::Localization
