/*
 * Translates between Key values and their names through one table indexed by the enum's value.
 */
#include "engine/input/KeyNames.h"

#include <array>
#include <cctype>

namespace engine {
namespace {
// Must follow the order of the enum, one name per value: leaving one out would shift the later
// names and end the table with a null pointer.
constexpr std::array<const char*, static_cast<std::size_t>(Key::Count)> kNames = {
    "Unknown",  "Escape",    "Back", "Return", "Backspace", "Delete", "Tab", "Space",     "Left",
    "Right",    "Up",        "Down", "Home",   "End",       "W",      "A",   "S",         "D",
    "Q",        "E",         "R",    "F",      "C",         "H",      "N",   "LeftShift", "RightShift",
    "LeftCtrl", "RightCtrl", "F1",   "F2",     "F3",        "F12"};

bool SameWord(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both must end together, or "F1" would match "F12".
    return i == a.size() && b[i] == '\0';
}
}  // namespace

// The search starts at 1 because Unknown is the fallback anyway. The short forms tried after the
// table pick the left-hand key for Shift and Ctrl.
Key KeyFromName(const std::string& name) {
    for (std::size_t i = 1; i < kNames.size(); ++i)
        if (SameWord(name, kNames[i])) return static_cast<Key>(i);
    if (SameWord(name, "Enter")) return Key::Return;
    if (SameWord(name, "Shift")) return Key::LeftShift;
    if (SameWord(name, "Ctrl")) return Key::LeftCtrl;
    if (SameWord(name, "Esc")) return Key::Escape;
    return Key::Unknown;
}

const char* KeyName(Key key) {
    auto i = static_cast<std::size_t>(key);
    return i < kNames.size() ? kNames[i] : "Unknown";
}

}  // namespace engine
