/*
 * Keeps a list of the registered counters and passes balance updates and animations to those
 * showing a given currency. The list holds plain pointers and does not own them, so a counter must
 * unregister before it is destroyed.
 */
#include "game/profile/ResourceCounters.h"

#include <algorithm>

#include "game/profile/Profile.h"

namespace game {
namespace {
std::vector<IResourceCounter*>& List() {
    static std::vector<IResourceCounter*> counters;
    return counters;
}

// A counter may unregister itself while being updated; walk a copy.
template <typename F>
void ForEach(PriceCurrency currency, F&& f) {
    const auto snapshot = List();
    for (IResourceCounter* counter : snapshot) {
        // An earlier callback may have unregistered this counter, and the copied pointer could
        // then be dangling, so the live list is checked before it is used. A counter registered
        // during the walk is not in the copy and waits for the next call.
        if (std::find(List().begin(), List().end(), counter) == List().end()) continue;
        if (counter->Currency() == currency) f(*counter);
    }
}
}  // namespace

void ResourceCounters::Register(IResourceCounter* counter) {
    // Null and repeated registrations are ignored, so one update reaches a counter once.
    if (counter != nullptr && std::find(List().begin(), List().end(), counter) == List().end()) {
        List().push_back(counter);
    }
}

void ResourceCounters::Unregister(IResourceCounter* counter) {
    std::erase(List(), counter);
}

std::size_t ResourceCounters::Count() {
    return List().size();
}

void ResourceCounters::SetAll(PriceCurrency currency, int balance) {
    ForEach(currency, [&](IResourceCounter& c) { c.SetValue(balance); });
}

void ResourceCounters::AnimateAll(PriceCurrency currency, ScreenPoint source, int amount, int balance) {
    if (amount <= 0) return;
    ForEach(currency, [&](IResourceCounter& c) { c.AnimateFrom(source, amount, balance); });
}

int ResourceCounters::Balance(PriceCurrency currency) {
    switch (currency) {
        case PriceCurrency::Gold:
            return Profile::Gems().value;
        case PriceCurrency::Money:
            return Profile::Coins().value;
        case PriceCurrency::Key:
            return Profile::Keys().value;
        default:
            // Free and Store have no balance in the profile.
            return 0;
    }
}

void ResourceCounters::ResetForTests() {
    List().clear();
}

}  // namespace game
