#pragma once
// The play session's car assembly: players' cars come from the Factory and follow their models.

#include "game/session/ICarAssembly.h"

namespace game {

class CarAssembly : public ICarAssembly {
  public:
    bool Create(Player& player, engine::Node* parent) override;
    void Destroy(Player& player) override;
    void PerformModelToCar(Player& player) override;
    int CarId(const Player& player) const override;
};

}  // namespace game
