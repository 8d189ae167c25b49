#pragma once
// Item codes, unlocks and paying. An unlocked customization item is remembered in the profile as its
// code "{part}_{carId}_{itemId}", for example "ring_3_12".

#include <functional>
#include <string>
#include <string_view>

#include "framework/storage/Result.h"
#include "game/records/CarModel.h"
#include "game/records/Price.h"

namespace game {

class PurchaseLogic {
  public:
    static std::string GetSku(std::string_view name, int carId, int itemId);
    static Dorvek::ResultBool& Unlocked(std::string_view name, int carId, int itemId);
    // False when it was already unlocked.
    static bool Unlock(std::string_view name, int carId, int itemId);
    // Unlocks the eight codes of the model's current paint and parts, then adds the model to the owned
    // cars. Does not select it.
    static void UnlockCar(const CarModelPtr& model);
    // Pays `value` of `currncy` and calls `onSuccess`; shows the not-enough popup (nothing called) when
    // the balance is short, and a not-for-sale popup for Store prices. Records no unlock itself.
    static void UnlockItem(PriceCurrency currncy, int value, std::string_view place, std::string_view item,
                           const std::function<void()>& onSuccess);
    static void UnlockItem(const Price& price, std::string_view place, std::string_view item,
                           const std::function<void()>& onSuccess) {
        UnlockItem(price.currency, price.value, place, item, onSuccess);
    }
    // The worth of a price in money (32-bit wrap-around, as the totals are shown).
    static int ConverToMoney(const Price& price);
    static Price SumAsMoney(const Price& p1, const Price& p2);
};

}  // namespace game
