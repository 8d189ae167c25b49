/*
 * Builds item codes, records unlocks in the profile and takes payment for items. The paying path
 * goes from Profile's spend methods to the caller's onSuccess and then to the counters, or to a
 * popup when payment fails. UnlockItem leaves recording the unlock to onSuccess. The price helpers
 * convert the currencies to money so that totals can be added.
 */
#include "game/profile/PurchaseLogic.h"

#include <cstdint>

#include "game/profile/EconomyPopups.h"
#include "game/profile/Profile.h"
#include "game/profile/ResourceCounters.h"

namespace game {

namespace {
std::int32_t Wrap(std::int64_t v) {
    // Converting to unsigned keeps the low 32 bits, so 2500000000 becomes -1794967296.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}
}  // namespace

std::string PurchaseLogic::GetSku(std::string_view name, int carId, int itemId) {
    std::string sku(name);
    sku += '_';
    sku += std::to_string(carId);
    sku += '_';
    sku += std::to_string(itemId);
    return sku;
}

Dorvek::ResultBool& PurchaseLogic::Unlocked(std::string_view name, int carId, int itemId) {
    return Profile::Items::Exist(GetSku(name, carId, itemId));
}

bool PurchaseLogic::Unlock(std::string_view name, int carId, int itemId) {
    return Profile::Items::Add(GetSku(name, carId, itemId));
}

void PurchaseLogic::UnlockCar(const CarModelPtr& model) {
    if (!model) return;
    const int id = model->id;
    const CarCustomization& c = model->customization;
    // Codes include the car's id, so the same paint on another car is a separate unlock. Codes
    // already present are left alone, which makes a repeated call harmless to the item list.
    Unlock("body_color", id, c.bodyMaterialId);
    Unlock("glass_color", id, c.glassMaterialId);
    Unlock("light_color", id, c.lightColorId);
    Unlock("shadow_color", id, c.shadowColorId);
    Unlock("rim_color", id, c.rimColorId);
    Unlock("ring", id, c.wheelId);
    Unlock("vinyl", id, c.vinylId);
    Unlock("vinyl_color", id, c.vinylColorId);
    Profile::Car::Add(model);
}

void PurchaseLogic::UnlockItem(PriceCurrency currncy, int value, std::string_view place,
                               std::string_view item, const std::function<void()>& onSuccess) {
    bool paid = false;
    switch (currncy) {
        case PriceCurrency::Free:
            // Free items skip the spend, so there is no analytics event and no counter update.
            if (onSuccess) onSuccess();
            return;
        case PriceCurrency::Gold:
            // The spend returns a shared result, so its value is copied before another call can
            // overwrite it.
            paid = Profile::SpendGold(value, place, item).value;
            break;
        case PriceCurrency::Money:
            paid = Profile::SpendMoney(value, place, item).value;
            break;
        case PriceCurrency::Key:
            paid = Profile::SpendKeys(value, place, item).value;
            break;
        default:
            // The flags mean literal text rather than a key, with OK shown and Cancel hidden.
            EconomyPopups::Confirm(ConfirmRequest{"not implemented yet!", false, true, false});
            return;
    }
    if (!paid) {
        EconomyPopups::Confirm(ConfirmRequest{"shop_not_enough", true, true, true});
        return;
    }
    if (onSuccess) onSuccess();
    // The balance is read after onSuccess, so the counters also show any change the callback made
    // to this currency.
    ResourceCounters::SetAll(currncy, ResourceCounters::Balance(currncy));
}

int PurchaseLogic::ConverToMoney(const Price& price) {
    // Widening to 64 bits first keeps the products below from overflowing an int.
    const std::int64_t v = price.value;
    switch (price.currency) {
        case PriceCurrency::Free:
            return 0;
        case PriceCurrency::Gold:
            return Wrap(v * 50);
        case PriceCurrency::Money:
            return price.value;
        case PriceCurrency::Key:
            return Wrap(v * 500);
        default:
            return Wrap(v * 1000);
    }
}

Price PurchaseLogic::SumAsMoney(const Price& p1, const Price& p2) {
    // 2 gold and 1 key give 100 + 500 = 600 money. Both parts are already wrapped, and their sum
    // is wrapped once more.
    return Price{PriceCurrency::Money, Wrap(static_cast<std::int64_t>(ConverToMoney(p1)) +
                                            static_cast<std::int64_t>(ConverToMoney(p2)))};
}

}  // namespace game
