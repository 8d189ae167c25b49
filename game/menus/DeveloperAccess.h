#pragma once
// The developer access code typed in the settings turns on developer mode (the console). Only the
// code's MD5 is kept, in the settings as "DeveloperCodeHash" (DORVEK_DEVELOPER_CODE_HASH overrides
// it), so the code itself is in no file and no binary.

#include <string>
#include <string_view>

namespace game {

struct DeveloperAccess {
    static constexpr const char* kKey = "DeveloperCodeHash";
    static constexpr std::size_t kCodeLength = 10;
    static std::string CodeHash();
    // Whether the whole of `typed` is the access code.
    static bool Matches(std::string_view typed);
    // Switches developer mode on when `typed` is the code; returns whether it did.
    static bool TryUnlock(std::string_view typed);
};

}  // namespace game
