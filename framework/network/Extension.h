#pragma once
// Small container helpers of the network layer.

#include <algorithm>
#include <utility>

namespace Dorvek::Network::Internal {

struct Extension {
    // Adds `item` unless an element satisfying `match` is already there; returns whether it added.
    template <typename List, typename Item, typename Match>
    static bool AddUnique(List& list, Item&& item, Match match) {
        if (std::any_of(list.begin(), list.end(), match)) return false;
        list.push_back(std::forward<Item>(item));
        return true;
    }
};

}  // namespace Dorvek::Network::Internal
