#pragma once
// UiEarnCurrencyButton: the "+" of a currency chip. The game sells no currency; every balance grows by
// playing (mission money, collected gold and keys, league rewards), so the "+" opens the game
// selection. On the game selection itself the "+" is hidden.

#include "framework/Base.h"

namespace game {

class UiEarnCurrencyButton : public Dorvek::Base {
  public:
    void OnStart() override;
};

}  // namespace game
