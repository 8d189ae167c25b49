#pragma once
// SecurePrefs: enciphered object files in the data folder, one file per key. The file for key K is
// named EncryptName(K) + ".dorvek" and holds the storage cipher of the UTF-8 JSON {"obj": value}.
// Nothing is cached: every GetObject reads the file again. Writes are crash-safe (a temporary file is
// flushed and renamed over the old one), so a reader sees the old or the new object, never a torn one.
//
// The cipher key comes from SetKey or, when none was set, from the key provider (the framework's Core
// installs one that returns its storage key). Without either, reads and writes fail with a logged error:
// storing data in the clear would be worse than not storing it.
//
// Main thread only. No exception leaves these functions.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace Dorvek {

class SecurePrefs {
  public:
    using Key = std::vector<std::uint8_t>;
    using KeyProvider = std::function<Key()>;

    // The stored wrapper: a record with the single field `obj`.
    template <typename T>
    struct ObjectData {
        T obj{};
    };

    // Uses these key bytes from now on (overrides the provider).
    static void SetKey(std::span<const std::uint8_t> key);
    static void SetKey(std::string_view keyBytes);
    // Asks `provider` for the key whenever no explicit key is set.
    static void SetKeyProvider(KeyProvider provider);
    // The key in use (empty when none is available).
    static Key CurrentKey();
    // Forgets the explicit key and the provider.
    static void ResetForTests();

    // Base64 of the enciphered UTF-8 bytes of `value`.
    static std::string EncryptString(std::string_view value);
    // EncryptString with "+" -> "s", "/" -> "g", "=" -> "n", "." -> "x": usable as a file name.
    static std::string EncryptName(std::string_view value);
    // The file that holds `key`: data folder / EncryptName(key) + ".dorvek".
    static std::filesystem::path PathOf(std::string_view key);

    // Stores `value` under `key`. Returns false (logged "Can't save the file: ...") on failure; the
    // previous file then stays as it was.
    template <typename T>
    static bool SetObject(std::string_view key, const T& value) {
        engine::Json wrapper;
        try {
            wrapper = engine::Json::object();
            wrapper["obj"] = value;
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Can't save the file: ") + e.what());
            return false;
        }
        return SetJson(key, wrapper);
    }

    // The object stored under `key`, or `defaultValue` when the file is missing, unreadable, empty or
    // does not decode (logged "Can't load object: ...").
    template <typename T>
    static T GetObject(std::string_view key, T defaultValue) {
        std::optional<engine::Json> wrapper = GetJson(key);
        if (!wrapper) return defaultValue;
        try {
            if (!wrapper->is_object() || !wrapper->contains("obj")) {
                throw std::runtime_error("the stored object has no \"obj\" member");
            }
            return (*wrapper)["obj"].template get<T>();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Can't load object: ") + e.what());
            return defaultValue;
        }
    }

    // Deletes every file and folder in the data and cache folders; an entry that cannot be deleted is
    // skipped and the others still go. The settings store's own file is kept (plain preferences are
    // not part of the enciphered storage), and so is the device's identity file, which a reset must
    // not change: the next start logs in as the same device.
    static void ClearData();

    // Untyped forms (the support tool and tests): the whole wrapper JSON.
    static bool SetJson(std::string_view key, const engine::Json& wrapper);
    static std::optional<engine::Json> GetJson(std::string_view key);
    // The deciphered text of a stored file (any path), or nothing with the cause logged.
    static std::optional<std::string> ReadPlainText(const std::filesystem::path& path);
    // Enciphers and writes `plainText` to `path` crash-safely.
    static bool WritePlainText(const std::filesystem::path& path, std::string_view plainText);
    // The keys whose EncryptName gives `fileName` (with or without ".dorvek") and that look like key
    // names, at most `limit`. The name mapping is not one-to-one, so there may be several; none when the
    // name was not made by EncryptName under the current key.
    static std::vector<std::string> DecryptNameCandidates(std::string_view fileName, std::size_t limit = 16);
};

template <typename BasicJsonType, typename T>
void to_json(BasicJsonType& j, const SecurePrefs::ObjectData<T>& data) {
    j = BasicJsonType::object();
    j["obj"] = data.obj;
}

template <typename BasicJsonType, typename T>
void from_json(const BasicJsonType& j, SecurePrefs::ObjectData<T>& data) {
    if (j.contains("obj")) j.at("obj").get_to(data.obj);
}

}  // namespace Dorvek
