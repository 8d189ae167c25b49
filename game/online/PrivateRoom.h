#pragma once
// PrivateRoom: the game's way into private rooms. A player makes one (choosing how many bots keep
// it company) and gets its code to share; friends type the code to come in; leaving goes back to a
// public room. Typed codes are read in Persian, Arabic-Indic or Latin digits and either case; every
// refusal has a Persian message the popup shows.

#include <functional>
#include <string>
#include <string_view>

namespace game {

class PrivateRoom {
  public:
    static constexpr int kMaxBots = 15;
    static constexpr int kDefaultBots = 3;

    enum class Result { Ok, Offline, Length, Character, NoSuchRoom, Full, NoFreeRoom, TooMany, Failed };
    using Done = std::function<void(Result)>;

    // The localization key of a result's message ("" for Ok).
    static const char* MessageKey(Result result);

    // Makes a private room for `bots` bots (clamped to 0..kMaxBots) and moves our seat there.
    static void Create(int bots, Done done);
    // Moves our seat to the private room `typed` names; a malformed code is refused before asking.
    static void Join(std::string_view typed, Done done);
    // Back to a public room (the server's choice).
    static void Leave();

    // The code of the private room we sit in, or empty.
    static std::string Code();
    // The code grouped for reading out: "ABC 234".
    static std::string ShownCode(const std::string& code);
    // Copies the code to the system clipboard; false when there is none or no clipboard.
    static bool CopyCode();
    // `n` in Persian digits.
    static std::string PersianNumber(int n);
};

}  // namespace game
