/*
 * Checks a typed code by comparing its MD5 with a stored hash and, on a match, turns on debug mode
 * through Config. The hash comes from the environment first, then the settings, then the built-in
 * default.
 */
#include "game/menus/DeveloperAccess.h"

#include <cctype>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "framework/storage/Md5.h"
#include "game/account/Config.h"

namespace game {

namespace {
// The development build's code; a release sets its own hash.
constexpr const char* kDefaultHash = "c9be4bc43cf2fb9b0c5d621f934aec7f";
}  // namespace

std::string DeveloperAccess::CodeHash() {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("DORVEK_DEVELOPER_CODE_HASH"); env && *env) return env;
    return engine::Settings::GetString(kKey, kDefaultHash);
}

bool DeveloperAccess::Matches(std::string_view typed) {
    if (typed.size() != kCodeLength) return false;
    std::string expected = CodeHash();
    // The stored hash may be in either case, so it is raised to match Md5Hex; the cast keeps
    // toupper's argument in its valid range.
    for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return Dorvek::Md5Hex(typed) == expected;  // upper-case hex
}

bool DeveloperAccess::TryUnlock(std::string_view typed) {
    if (!Matches(typed)) return false;
    engine::Log::Info("[Settings] developer mode on");
    Config::SetDebugMode(true);
    return true;
}

}  // namespace game
