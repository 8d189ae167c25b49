#pragma once
// RadioCar_Other: on each remote player's car. Receives the owner's InPlaying and InGarage payloads
// (checked again: this handler runs on its own subscription), feeds the car the same inputs smoothed,
// and at every physics step pulls the body towards the received placement (RemoteCarSmoother).
// A copy parked in the garage is held on its place; InPlaying moves it to the playground (through the
// session, car, parts and name plate kept) once the local player is there (from the menus it stays
// parked), InGarage ends a driving copy (the room logic rebuilds it in the garage).

#include <cstdint>

#include "engine/core/Event.h"
#include "framework/network/BufferReader.h"
#include "game/online/RadioCar.h"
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
    void SetOwner(const PlayerPtr& owner) override;
    // A payload of the owner (bytes, size), as the subscription delivers it.
    void OnReceived(const std::uint8_t* bytes, std::uint8_t size);

    const RemoteCarSmoother& Smoother() const { return smoother_; }
    const RadioCarInputValue& Throttle() const { return throttleInput_; }
    const RadioCarInputValue& Steer() const { return steerInput_; }
    int Direction() const { return direction_; }
    float Clutch() const { return clutchInput_; }

    void OnStart() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;
    void OnDestroy() override;

  private:
    bool Drivable() const;
    void ReceivedInputs(Dorvek::Network::BufferReader& reader);
    void HoldOn();

    Dorvek::Network::BufferReader buffer_;
    RemoteCarSmoother smoother_;
    RadioCarInputValue throttleInput_, brakeInput_, handbrakeInput_, boostInput_, steerInput_;
    int direction_ = 0;
    float clutchInput_ = 0.0f;
    std::shared_ptr<Dorvek::Network::NetPlayer> subscribedTo_;
    engine::EventToken token_ = 0;
};

}  // namespace game
