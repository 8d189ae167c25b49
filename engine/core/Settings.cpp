/*
 * Keeps typed key-value settings in a JSON object that is read from disk on first access and
 * written back on Save or at exit. Getters and setters all go through Get, which does the loading.
 * Each change sets the dirty flag, which decides whether the exit hook saves, and raises the
 * revision that tells readers to refresh cached values.
 */
#include "engine/core/Settings.h"

#include <optional>

#include "engine/core/Files.h"
#include "engine/core/Folders.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

struct Store {
    Json values = Json::object();
    bool dirty = false;
};
std::optional<Store> store_;
unsigned revision_ = 1;

std::filesystem::path FilePath() {
    return Folders::Data() / "settings.json";
}

// The store is created before the file is read, so a missing, malformed or non-object file leaves
// an empty object and is not read again until Reload.
Store& Get() {
    if (!store_) {
        store_.emplace();
        if (auto text = Files::Read(FilePath())) {
            try {
                Json j = Json::parse(*text);
                if (j.is_object()) {
                    store_->values = std::move(j);
                } else {
                    Log::Error("[Settings] settings.json is not an object; starting empty");
                }
            } catch (const std::exception& e) {
                Log::Exception("[Settings] settings.json is unreadable; starting empty", e);
            }
        }
    }
    return *store_;
}

// Declared after store_ in the same file, so it is destroyed first and the store still exists when
// its destructor saves.
struct SaveAtExit {
    ~SaveAtExit() {
        if (store_ && store_->dirty) Settings::Save();
    }
} saveAtExit_;

}  // namespace

void Settings::SetInt(const std::string& key, int value) {
    Get().values[key] = value;
    Get().dirty = true;
    ++revision_;
}
void Settings::SetFloat(const std::string& key, float value) {
    Get().values[key] = Json(static_cast<double>(value));
    Get().dirty = true;
    ++revision_;
}
void Settings::SetString(const std::string& key, const std::string& value) {
    Get().values[key] = value;
    Get().dirty = true;
    ++revision_;
}
int Settings::GetInt(const std::string& key, int defaultValue) {
    auto& v = Get().values;
    auto it = v.find(key);
    // Types are not converted: a value set with SetFloat, even 2.0, gives the default here, and
    // GetFloat likewise rejects an integer.
    if (it == v.end() || !it->is_number_integer()) return defaultValue;
    return it->get<int>();
}
float Settings::GetFloat(const std::string& key, float defaultValue) {
    auto& v = Get().values;
    auto it = v.find(key);
    if (it == v.end() || !it->is_number_float()) return defaultValue;
    return static_cast<float>(it->get<double>());
}
std::string Settings::GetString(const std::string& key, const std::string& defaultValue) {
    auto& v = Get().values;
    auto it = v.find(key);
    if (it == v.end() || !it->is_string()) return defaultValue;
    return it->get<std::string>();
}
bool Settings::HasKey(const std::string& key) {
    return Get().values.contains(key);
}
void Settings::DeleteKey(const std::string& key) {
    Get().values.erase(key);
    Get().dirty = true;
    ++revision_;
}
void Settings::DeleteAll() {
    Get().values = Json::object();
    Get().dirty = true;
    ++revision_;
}
void Settings::Save() {
    Store& s = Get();
    // The flag is cleared only after a successful write, so a failed save is tried again at exit.
    if (Files::WriteAtomic(FilePath(), s.values.dump(2))) s.dirty = false;
}
void Settings::Reload() {
    // Unsaved changes are discarded along with their dirty flag.
    store_.reset();
    ++revision_;
}
unsigned Settings::Revision() {
    return revision_;
}

}  // namespace engine
