#pragma once
// The plain key-value settings store (volumes, language, counters). Values are int, float or string;
// reading a key of another type or a missing key gives the caller's default. Persisted as
// "settings.json" in the data folder, written crash-safely on Save() and at exit; a torn or hostile
// file is logged and ignored (the store then starts empty).

#include <string>

namespace engine {

class Settings {
  public:
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the store if it changed since the last save.
    static void Save();
    // Drops the in-memory copy; the next access reads the file again (tests, folder overrides).
    static void Reload();
    // Changes with every set, delete and reload: readers that keep a value per frame re-read it then.
    static unsigned Revision();
};

}  // namespace engine
