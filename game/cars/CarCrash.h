#pragma once
// A crash yard: a strip of road ending in a wall, and a car that is driven into the wall again and
// again until one of its panels falls off (or the runs are used up). The `car crash` console command
// runs it for people to watch; the damage tests run it headless.

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/records/CarModel.h"

namespace engine {
class Camera;
}

namespace game {

class Car;

class CarCrash : public engine::Component {
  public:
    static constexpr int MaxRuns = 12;
    static constexpr float RunUpMetres = 32.0f;

    // Builds the yard below this node (the car `model` on it) and starts the first run; `withCamera`
    // adds a camera that watches from the side of the wall.
    void Begin(const CarModel& model, bool withCamera);
    bool Done() const { return done_; }
    int Runs() const { return runs_; }
    // The node name of the first panel that fell off ("" while none has).
    const std::string& FallenPanel() const { return fallen_; }
    Car* GetCar() const { return car_.Get(); }

    void OnFixedUpdate() override;

  private:
    void StartRun();
    engine::Handle<Car> car_;
    std::vector<engine::Handle<engine::Node>> panels_;
    int runs_ = 0;
    float runSeconds_ = 0.0f;
    bool done_ = false;
    std::string fallen_;
};

}  // namespace game
