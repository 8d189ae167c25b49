#pragma once
// A currency and an amount.

#include <cstdint>

#include "game/records/PriceCurrency.h"

namespace game {

struct Price {
    PriceCurrency currency = PriceCurrency::Free;
    std::int32_t value = 0;

    bool operator==(const Price&) const = default;
};

}  // namespace game
