#pragma once
// RadioCar_Other: on each remote player's car. Receives the owner's InPlaying and InGarage payloads
// from the room's one subscriber (RoomPayloadRouter, which has checked them), feeds the car the same
// inputs smoothed,
// and at every physics step pulls the body towards the received placement (RemoteCarSmoother).
// A copy parked in the garage is held on its place; InPlaying moves it to the playground (through the
// session, car, parts and name plate kept) once the local player is there (from the menus it stays
// parked), InGarage ends a driving copy (the room logic rebuilds it in the garage).

#include "framework/network/BufferReader.h"
#include "game/online/RadioCar.h"
#include "game/online/RadioMessageType.h"
#include "game/online/RemoteCarSmoother.h"

namespace game {

// A received input target and the smoothed value fed to the car.
struct RadioCarInputValue {
    float input = 0.0f;
    float value = 0.0f;
    // Moves `value` towards `input` by d x 3 (d x 5 back to rest when `input` is 0), landing on it
    // within one step.
    void Update(float d);
};

class RadioCar_Other : public RadioCar {
  public:
    // A checked payload of the owner; `body` stands after the type byte.
    void OnReceived(RadioMessageType type, Dorvek::Network::BufferReader& body);

    const RemoteCarSmoother& Smoother() const { return smoother_; }
    const RadioCarInputValue& Throttle() const { return throttleInput_; }
    const RadioCarInputValue& Steer() const { return steerInput_; }
    int Direction() const { return direction_; }
    float Clutch() const { return clutchInput_; }

    void OnStart() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;

  private:
    bool Drivable() const;
    void ReceivedInputs(Dorvek::Network::BufferReader& reader);
    void HoldOn();

    RemoteCarSmoother smoother_;
    RadioCarInputValue throttleInput_, brakeInput_, handbrakeInput_, boostInput_, steerInput_;
    int direction_ = 0;
    float clutchInput_ = 0.0f;
};

}  // namespace game
