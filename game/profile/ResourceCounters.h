#pragma once
// The menus' on-screen currency counters (gold, money, keys), as seen by the economy. Each counter
// shows its currency's balance, can be set to a new balance at once (after a payment) and can fly an
// amount in from an on-screen point and then show the new balance (rewards). How counters look and
// animate is the menus' business; they register here while they are on screen.

#include <vector>

#include "game/records/PriceCurrency.h"

namespace game {

// A point on screen, in the UI canvas's pixels; where reward particles fly from.
struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
};

class IResourceCounter {
  public:
    virtual ~IResourceCounter() = default;
    virtual PriceCurrency Currency() const = 0;
    // Shows `balance` at once.
    virtual void SetValue(int balance) = 0;
    // Flies `amount` in from `source`, then shows `balance`.
    virtual void AnimateFrom(ScreenPoint source, int amount, int balance) = 0;
};

class ResourceCounters {
  public:
    // Counters register while they are on screen; the caller keeps ownership and must unregister before
    // it is destroyed.
    static void Register(IResourceCounter* counter);
    static void Unregister(IResourceCounter* counter);
    static std::size_t Count();

    // Every counter of `currency` shows `balance`.
    static void SetAll(PriceCurrency currency, int balance);
    // Every counter of `currency` flies `amount` in from `source`; skipped for amounts of 0 or less.
    static void AnimateAll(PriceCurrency currency, ScreenPoint source, int amount, int balance);
    // The balance of `currency` in the profile (0 for Free and Store).
    static int Balance(PriceCurrency currency);

    static void ResetForTests();
};

}  // namespace game
