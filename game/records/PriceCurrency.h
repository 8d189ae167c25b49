#pragma once
// What a price is paid with.

#include <cstdint>
#include <string_view>

namespace game {

enum class PriceCurrency : std::int32_t {
    Free = 0,   // costs nothing
    Gold = 1,   // Profile::Gems
    Money = 2,  // Profile::Coins
    Key = 3,    // Profile::Keys
    Store = 4,  // not sold for in-game currency
};

// The currency of a price code's letter: "f" Free, "g" Gold, "m" Money, "k" Key, anything else Store.
PriceCurrency CurrencyFromLetter(std::string_view letter);
// "Free", "Gold", "Money", "Key", "Store".
std::string_view CurrencyName(PriceCurrency currency);

}  // namespace game
