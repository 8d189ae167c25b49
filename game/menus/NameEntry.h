#pragma once
// The checks and cleaning of what a player types as a nickname or an account's username and password.

#include <string>
#include <string_view>

#include "server/common/Protocol.h"

namespace game {

struct NameEntry {
    // In characters, as everywhere a nickname is checked.
    static constexpr std::size_t kMinNickname = dorvek::protocol::kMinNicknameLength;
    static constexpr std::size_t kMaxNickname = dorvek::protocol::kMaxNicknameLength;
    static constexpr std::size_t kMinUsername = 4;
    static constexpr std::size_t kMinPassword = 5;

    // Leading and trailing white space removed, every double quote made a single quote.
    static std::string Clean(std::string_view text);
    // Characters (code points) of a UTF-8 text; an invalid sequence counts one per byte.
    static std::size_t Length(std::string_view text);
    // Only spaces, letters and decimal digits of any script: no symbol, mark, format or control
    // character (a zero-width non-joiner is refused).
    static bool OnlyLettersDigitsSpaces(std::string_view text);
    // A cleaned nickname that may be used: of kMinNickname to kMaxNickname characters, plain
    // characters, and no bad word in it.
    static bool IsAcceptableNickname(std::string_view cleaned);
    // How the profile tab shows a password: lower case, with every "l" written "L" so it cannot be
    // read as a 1 or an I.
    static std::string ShownPassword(std::string_view password);
    static std::string Lower(std::string_view text);
};

}  // namespace game
