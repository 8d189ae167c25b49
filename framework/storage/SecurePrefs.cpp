/*
 * Turns keys into enciphered file names and JSON wrappers into enciphered bytes, and back again. A
 * write runs from SetJson through PathOf to WritePlainText; a read runs from GetJson through
 * PathOf to ReadPlainText, and the resulting text is then parsed. Names and contents use the same
 * key, held in one process-wide state, so a different key normally leads to other file names as
 * well as other bytes. A key or a provider must therefore be set before the first read or write.
 * DecryptNameCandidates goes the opposite way and recovers possible keys from a file name.
 */
#include "framework/storage/SecurePrefs.h"

#include <system_error>

#include "engine/core/Device.h"
#include "engine/core/Files.h"
#include "engine/core/Folders.h"
#include "framework/storage/Base64.h"
#include "framework/storage/StorageCipher.h"
#include "framework/storage/Utf8.h"

namespace Dorvek {

namespace {

// An explicit key and a provider can be held side by side; CurrentKey decides which one counts.
// The optional separates "no key was set" from "an empty key was set".
struct KeyState {
    std::optional<SecurePrefs::Key> key;
    SecurePrefs::KeyProvider provider;
};

// A function-local static is built on first use, so a key can be set even while other static
// objects are still being initialised.
KeyState& State() {
    static KeyState state;
    return state;
}

constexpr const char* kExtension = ".dorvek";
// The settings store keeps its own file in the data folder; see ClearData.
constexpr const char* kSettingsFileName = "settings.json";

bool IsNameChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Rates how much a deciphered byte looks like part of a key name: 2 for the usual name characters,
// 1 for other printable ASCII, -100 for the rest. A group holds at most three bytes, so one bad
// byte always makes its sum negative: 2 + 2 - 100 = -96.
int NameCharScore(unsigned char c) {
    if (IsNameChar(c) || c == '.' || c == '_' || c == '-') return 2;
    if (c >= 0x20 && c < 0x7F) return 1;
    return -100;
}

}  // namespace

void SecurePrefs::SetKey(std::span<const std::uint8_t> key) {
    State().key = Key(key.begin(), key.end());
}

// The length comes from the view and not from a terminator, so zero bytes inside the key are kept.
void SecurePrefs::SetKey(std::string_view keyBytes) {
    State().key = Key(reinterpret_cast<const std::uint8_t*>(keyBytes.data()),
                      reinterpret_cast<const std::uint8_t*>(keyBytes.data()) + keyBytes.size());
}

void SecurePrefs::SetKeyProvider(KeyProvider provider) {
    State().provider = std::move(provider);
}

// An explicit key wins, even an empty one, and the provider is then not asked. The provider's
// answer is not kept: one SetJson or GetJson that goes through asks three times (its own check,
// the file name, the contents), so the provider must keep giving the same key. If it throws, the
// exception is logged and the result is empty, which callers treat as "no key".
SecurePrefs::Key SecurePrefs::CurrentKey() {
    KeyState& state = State();
    if (state.key) return *state.key;
    if (state.provider) {
        try {
            return state.provider();
        } catch (...) {
            engine::Log::CurrentException("[SecurePrefs] the storage key provider failed");
        }
    }
    return {};
}

void SecurePrefs::ResetForTests() {
    State().key.reset();
    State().provider = nullptr;
}

std::string SecurePrefs::EncryptString(std::string_view value) {
    return Base64::Encode(StorageCipher::Encrypt(value, CurrentKey()));
}

// None of the letters put in (s, g, n, x) is itself replaced by another pass, so the order of the
// passes does not matter. "/" has to go because it would split the name into folders. The length
// stays that of the Base64 text, which DecryptNameCandidates relies on.
std::string SecurePrefs::EncryptName(std::string_view value) {
    std::string name = EncryptString(value);
    for (char& c : name) {
        if (c == '+') c = 's';
    }
    for (char& c : name) {
        if (c == '/') c = 'g';
    }
    for (char& c : name) {
        if (c == '=') c = 'n';
    }
    for (char& c : name) {
        if (c == '.') c = 'x';
    }
    return name;
}

std::vector<std::string> SecurePrefs::DecryptNameCandidates(std::string_view fileName, std::size_t limit) {
    // 7 is the length of kExtension; the two must change together.
    if (fileName.size() >= 7 && fileName.substr(fileName.size() - 7) == kExtension) {
        fileName.remove_suffix(7);
    }
    // An empty name is what EncryptName gives for an empty key, so the answer is that one empty
    // key.
    if (fileName.empty()) return {std::string()};
    // Padded Base64 comes in groups of four and the name mapping keeps the length, so any other
    // length cannot be a name made here.
    if (fileName.size() % 4 != 0) return {};
    const Key key = CurrentKey();
    // The name mapping folds "+" into "s", "/" into "g" and "=" into "n", so each of those letters may
    // stand for either. Every 4-character group decodes to 3 bytes on its own and the cipher depends
    // only on the byte position, so each group is resolved separately: the readings whose deciphered
    // bytes look most like a key name are kept, and the names are their combinations.
    std::vector<std::string> names{std::string()};
    const std::size_t groups = fileName.size() / 4;
    for (std::size_t group = 0; group < groups; ++group) {
        const std::string_view chars = fileName.substr(group * 4, 4);
        const bool last = group + 1 == groups;
        std::vector<std::string> best;
        int bestScore = -1000000;
        // Each bit of the mask asks for the character at that position to be read as the symbol
        // folded into it. Mask 0 is the group as written; mask 5 changes characters 0 and 2. A bit
        // on a character that cannot be a folded symbol rejects the mask, so no reading is tried
        // twice. For "sAgB" the masks 0, 1, 4 and 5 remain, giving "sAgB", "+AgB", "sA/B" and
        // "+A/B".
        for (int mask = 0; mask < 16; ++mask) {
            std::string candidate(chars);
            bool valid = true;
            for (int i = 0; i < 4 && valid; ++i) {
                if (!(mask & (1 << i))) continue;
                char& c = candidate[static_cast<std::size_t>(i)];
                if (c == 's') {
                    c = '+';
                } else if (c == 'g') {
                    c = '/';
                } else if (c == 'n' && last && i >= 2) {
                    c = '=';
                } else {
                    valid = false;
                }
            }
            if (!valid) continue;
            auto bytes = Base64::Decode(candidate);
            // Unused low bits make some readings decode to the same bytes; only the canonical one
            // gives this name back.
            if (!bytes || Base64::Encode(*bytes) != candidate) continue;
            // Decipher at the group's absolute byte position.
            std::string padded(group * 3, '\0');
            // The zero bytes in front only move the group to its place in the key stream: group 2
            // gets six of them, so its bytes meet stream positions 6, 7 and 8. Their own
            // deciphered values are cut off again by substr.
            padded += *bytes;
            std::string plain = StorageCipher::Decrypt(padded, key).substr(group * 3);
            int score = 0;
            for (char ch : plain) score += NameCharScore(static_cast<unsigned char>(ch));
            // A better score discards the earlier readings, while an equal score keeps both, since
            // nothing here can tell which one was meant.
            if (score > bestScore) {
                bestScore = score;
                best.clear();
            }
            if (score == bestScore) best.push_back(plain);
        }
        // One group without a plausible reading rules out the whole name. This is the usual
        // outcome for a foreign file or another key, and also for key names with non-ASCII
        // characters.
        if (best.empty() || bestScore < 0) return {};
        std::vector<std::string> next;
        for (const auto& prefix : names) {
            for (const auto& piece : best) {
                // The combinations multiply from group to group: five groups with two readings
                // each would give 32 names. Capping at every step keeps the list from growing
                // beyond the limit, at the price of dropping the later combinations.
                if (next.size() < limit) next.push_back(prefix + piece);
            }
        }
        names = std::move(next);
    }
    return names;
}

std::filesystem::path SecurePrefs::PathOf(std::string_view key) {
    return engine::Folders::Data() / (EncryptName(key) + kExtension);
}

std::optional<std::string> SecurePrefs::ReadPlainText(const std::filesystem::path& path) {
    engine::Log::Info("loading data from " + path.string());
    std::error_code ec;
    // With an error code, exists does not throw; a path that cannot be examined gives false and is
    // handled like a missing file.
    if (!std::filesystem::exists(path, ec)) {
        engine::Log::Info("loading data failed due to file doesn't exist in " + path.string());
        return std::nullopt;
    }
    const Key key = CurrentKey();
    if (key.empty()) {
        engine::Log::Error("Can't read file: no storage key is set");
        return std::nullopt;
    }
    std::optional<std::string> bytes = engine::Files::Read(path);
    if (!bytes) {
        engine::Log::Error("Can't read file: " + path.string() + " could not be read");
        return std::nullopt;
    }
    // The cipher keeps the length, so an empty file deciphers to empty text, which can never be a
    // JSON wrapper.
    if (bytes->empty()) return std::nullopt;
    // Deciphering cannot notice a wrong key; it just yields other bytes. Sanitize makes them valid
    // UTF-8, and for objects it is the JSON parse in GetJson that then turns such text down.
    return Utf8::Sanitize(StorageCipher::Decrypt(*bytes, key));
}

bool SecurePrefs::WritePlainText(const std::filesystem::path& path, std::string_view plainText) {
    const Key key = CurrentKey();
    // The cipher leaves bytes unchanged under an empty key, so without this check the text would
    // reach the disk in the clear.
    if (key.empty()) {
        engine::Log::Error("Can't save the file: no storage key is set");
        return false;
    }
    std::error_code ec;
    // A bare file name has no folder to create; ec then stays clear and the write goes ahead.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        engine::Log::Error("Can't save the file: " + ec.message());
        return false;
    }
    if (!engine::Files::WriteAtomic(path, StorageCipher::Encrypt(plainText, key))) {
        engine::Log::Error("Can't save the file: " + path.string() + " could not be written");
        return false;
    }
    return true;
}

bool SecurePrefs::SetJson(std::string_view key, const engine::Json& wrapper) {
    std::string text;
    // Serialising comes first, so a wrapper that cannot be turned into text fails before any file
    // is touched.
    try {
        text = wrapper.dump();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Can't save the file: ") + e.what());
        return false;
    }
    // Checked before PathOf, because without a key the file name would be just the Base64 of the
    // key name.
    if (CurrentKey().empty()) {
        engine::Log::Error("Can't save the file: no storage key is set");
        return false;
    }
    return WritePlainText(PathOf(key), text);
}

std::optional<engine::Json> SecurePrefs::GetJson(std::string_view key) {
    if (CurrentKey().empty()) {
        engine::Log::Error("Can't read file: no storage key is set");
        return std::nullopt;
    }
    std::optional<std::string> text = ReadPlainText(PathOf(key));
    if (!text) return std::nullopt;
    try {
        return engine::Json::parse(*text);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Can't load object: ") + e.what());
        return std::nullopt;
    }
}

void SecurePrefs::ClearData() {
    for (const std::filesystem::path& folder : {engine::Folders::Data(), engine::Folders::Cache()}) {
        std::error_code ec;
        std::filesystem::directory_iterator it(folder, ec);
        if (ec) continue;
        // The entries are listed first and deleted afterwards, because it is unspecified whether a
        // directory iterator notices removals made during the walk.
        std::vector<std::filesystem::path> entries;
        for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
            // If the walk breaks off, the entries gathered so far are still deleted.
            if (ec) break;
            entries.push_back(it->path());
        }
        for (const auto& entry : entries) {
            // The plain settings store has its own clearing; the device's identity is not the
            // player's data (with a new one the stored account token belongs to a stranger).
            if (folder == engine::Folders::Data() &&
                (entry.filename() == kSettingsFileName ||
                 entry.filename() == engine::Device::kUniqueIdentifierFileName))
                continue;
            std::error_code removeError;
            std::filesystem::remove_all(entry, removeError);
            if (removeError) {
                engine::Log::Warning("[SecurePrefs] could not delete " + entry.string() + ": " +
                                     removeError.message());
            }
        }
    }
}

}  // namespace Dorvek
