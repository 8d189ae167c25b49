/*
 * Turns the key names stored in the settings into key lists, one per action, cached until the next
 * change. Keys fills the whole cache on the first call after the start or after Reload. Set writes
 * the names as text and then calls Reload, so a new binding comes back through Parse just like one
 * read from the settings.
 */
#include "framework/input/KeyBindings.h"

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/input/KeyNames.h"

namespace Dorvek {
namespace {
struct Entry {
    const char* name;
    const char* defaults;
};
// Indexed by the numeric value of DesktopAction, so the rows must stay in the enum's order. An
// action added without a row would leave null pointers here, which Load passes on to std::string.
constexpr std::array<Entry, KeyBindings::kActions> kEntries = {{
    {"Accelerate", "Up W"},
    {"Reverse", "Down S"},
    {"SteerLeft", "Left A"},
    {"SteerRight", "Right D"},
    {"Brake", "Space"},
    {"Nitro", "LeftShift RightShift"},
    {"Camera", "C"},
    {"Horn", "H"},
}};

struct Cache {
    bool loaded = false;
    std::array<std::vector<engine::Key>, KeyBindings::kActions> keys;
};
Cache& C() {
    static Cache c;
    return c;
}

void Load() {
    Cache& c = C();
    for (std::size_t i = 0; i < KeyBindings::kActions; ++i) {
        const std::string key = std::string(KeyBindings::kSettingPrefix) + kEntries[i].name;
        const std::string text = engine::Settings::GetString(key, kEntries[i].defaults);
        std::vector<std::string> unknown;
        c.keys[i] = KeyBindings::Parse(text, &unknown);
        for (const auto& u : unknown)
            engine::Log::Error("[Input] The setting " + key + " names the unknown key \"" + u +
                               "\"; it is skipped");
        if (c.keys[i].empty()) {
            if (text != kEntries[i].defaults)
                engine::Log::Error("[Input] The setting " + key + " binds no key; the default \"" +
                                   kEntries[i].defaults + "\" is used");
            c.keys[i] = KeyBindings::Parse(kEntries[i].defaults);
        }
    }
    c.loaded = true;
}
}  // namespace

const char* KeyBindings::Name(DesktopAction action) {
    auto i = static_cast<std::size_t>(action);
    return i < kActions ? kEntries[i].name : "?";
}

const char* KeyBindings::Defaults(DesktopAction action) {
    auto i = static_cast<std::size_t>(action);
    return i < kActions ? kEntries[i].defaults : "";
}

// The reference points into the cache, so a later load changes the list behind it; a caller that
// wants to keep the old keys must copy them. A value outside the table gets an empty list.
const std::vector<engine::Key>& KeyBindings::Keys(DesktopAction action) {
    if (!C().loaded) Load();
    static const std::vector<engine::Key> none;
    auto i = static_cast<std::size_t>(action);
    return i < kActions ? C().keys[i] : none;
}

void KeyBindings::Set(DesktopAction action, const std::vector<engine::Key>& keys) {
    std::string text;
    for (engine::Key k : keys) text += (text.empty() ? "" : " ") + std::string(engine::KeyName(k));
    engine::Settings::SetString(std::string(kSettingPrefix) + Name(action), text);
    Reload();
}

void KeyBindings::Reload() {
    C().loaded = false;
}

std::vector<engine::Key> KeyBindings::Parse(const std::string& text, std::vector<std::string>* unknown) {
    std::vector<engine::Key> keys;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(" ,", start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // Two separators in a row give an empty word, which is passed over: "Up, W" splits into
        // "Up", an empty word between comma and space, and "W".
        if (!word.empty()) {
            const engine::Key k = engine::KeyFromName(word);
            if (k == engine::Key::Unknown) {
                if (unknown) unknown->push_back(word);
            } else {
                keys.push_back(k);
            }
        }
        start = end + 1;
    }
    return keys;
}

}  // namespace Dorvek
