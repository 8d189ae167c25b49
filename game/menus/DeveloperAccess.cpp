#include "game/menus/DeveloperAccess.h"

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
    if (const char* env = std::getenv("DORVEK_DEVELOPER_CODE_HASH"); env && *env) return env;
    return engine::Settings::GetString(kKey, kDefaultHash);
}

bool DeveloperAccess::Matches(std::string_view typed) {
    return typed.size() == kCodeLength && Dorvek::Md5Hex(typed) == CodeHash();
}

bool DeveloperAccess::TryUnlock(std::string_view typed) {
    if (!Matches(typed)) return false;
    engine::Log::Info("[Settings] developer mode on");
    Config::SetDebugMode(true);
    return true;
}

}  // namespace game
