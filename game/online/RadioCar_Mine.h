#pragma once
// RadioCar_Mine: on the local player's car. Every 1/15 s of real time while enabled (timed on the
// frames' real durations with the remainder carried, so 50 or 60 frames a second still give 15 sends
// a second rather than a rate rounded to whole frames): driving (the
// controller can control) it sends InPlaying, and every 30th time also CarModel; parked in the garage
// it sends InGarage every 15th time. All unreliable, to the other players of the room.

#include "framework/network/BufferWriter.h"
#include "game/online/RadioCar.h"

namespace game {

class RadioCar_Mine : public RadioCar {
  public:
    static constexpr double kSendInterval = 1.0 / 15.0;

    // One send step, as the routine does (for tests).
    void Step();

    void OnEnable() override;
    void OnUpdate() override;

  private:
    Dorvek::Network::BufferWriter buffer_{245};
    int counter_ = 0;
    double elapsed_ = 0.0;
};

}  // namespace game
