#pragma once
// GarageCarInfo: the car's name and its five performance bars, refreshed five times a second for the
// car the garage last put on the stand.

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/scene/Handle.h"
#include "framework/Base.h"
#include "game/records/CarModel.h"

namespace engine {
class Text;
}

namespace game {

class GarageProgressBar;

class GarageCarInfo : public Dorvek::Base {
  public:
    engine::Handle<engine::Text> displayName;
    engine::Handle<GarageProgressBar> acceleration, speed, handling, brake, nitros;
    CarModelPtr model;

    // Shows `model` now (nothing without one).
    void Refresh();

    void OnEnable() override;
    void OnDisable() override;
    // "displayName", "acceleration", "speed", "handling", "brake", "nitros": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Task<> RefreshLoop();
    engine::EventToken selectToken_ = 0;
    std::uint64_t routine_ = 0;
};

}  // namespace game
