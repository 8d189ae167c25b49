#pragma once
// A private room's code: six characters from an alphabet without look-alikes (no 0/O, 1/I/L), so a
// code read out over a call or copied off a screen is typed right. The server draws codes; the game
// reads what a player typed, Persian, Arabic-Indic or Latin digits and either case of letters, with
// spaces and dashes ignored, into the same six bytes the wire carries.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/common/Protocol.h"

namespace dorvek::protocol {

using PrivateCode = std::array<char, kPrivateCodeSize>;

inline constexpr std::string_view kPrivateCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
static_assert(kPrivateCodeAlphabet.size() == 31);

// Why a typed code was refused (Ok when it was not).
enum class CodeProblem { Ok, Length, Character };

// Whether every byte of `code` is a character of the alphabet.
bool IsPrivateCode(const PrivateCode& code);
// A code from typed UTF-8 text; without one, `problem` says why (when given).
std::optional<PrivateCode> NormalisePrivateCode(std::string_view typed, CodeProblem* problem = nullptr);
// The code as six characters (for showing and copying).
std::string PrivateCodeText(const PrivateCode& code);
// A code drawn uniformly from the alphabet with bytes of `random` (called for a fresh byte each time).
template <typename ByteSource>
PrivateCode DrawPrivateCode(ByteSource&& random) {
    PrivateCode code{};
    for (char& c : code) {
        // Rejection keeps every character equally likely: 248 is the largest multiple of 31 in a byte.
        std::uint8_t b = 0;
        do b = random();
        while (b >= 248);
        c = kPrivateCodeAlphabet[b % kPrivateCodeAlphabet.size()];
    }
    return code;
}

}  // namespace dorvek::protocol
