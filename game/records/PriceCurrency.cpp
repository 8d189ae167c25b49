/*
 * Translates one-letter price codes into currencies and currencies into fixed English names; both
 * directions fall back to Store for input they don't recognise.
 */
#include "game/records/PriceCurrency.h"

namespace game {

PriceCurrency CurrencyFromLetter(std::string_view letter) {
    if (letter == "f") return PriceCurrency::Free;
    if (letter == "g") return PriceCurrency::Gold;
    if (letter == "m") return PriceCurrency::Money;
    if (letter == "k") return PriceCurrency::Key;
    return PriceCurrency::Store;
}

std::string_view CurrencyName(PriceCurrency currency) {
    switch (currency) {
        case PriceCurrency::Free:
            return "Free";
        case PriceCurrency::Gold:
            return "Gold";
        case PriceCurrency::Money:
            return "Money";
        case PriceCurrency::Key:
            return "Key";
        case PriceCurrency::Store:
            return "Store";
    }
    // Reached only when the value matches no enumerator, such as one cast from a stray integer.
    return "Store";
}

}  // namespace game
