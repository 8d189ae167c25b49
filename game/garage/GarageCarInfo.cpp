/*
 * Fills the garage panel with a car's name and five ratings. OnSelectCar supplies the model while
 * the panel is enabled, and a loop redraws from it five times a second, so a changed upgrade level
 * on that model shows without an event of its own.
 */
#include "game/garage/GarageCarInfo.h"

#include "engine/assets/Template.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Text.h"
#include "framework/localization/Extensions.h"
#include "game/cars/Factory.h"
#include "game/garage/Garage.h"
#include "game/garage/GarageProgressBar.h"
#include "game/records/CarsConfig.h"
#include "game/session/PlayInfo.h"

namespace game {

DORVEK_COMPONENT(GarageCarInfo);

void GarageCarInfo::OnEnable() {
    selectToken_ = Garage::OnSelectCar().Add([this](CarModelPtr m) { model = std::move(m); });
    // A panel that opens after the car went on the stand starts with that car.
    if (!model && PlayInfo::player && Garage::LocalCar()) model = PlayInfo::player->carModel;
    // Started after the model is chosen, so the first refresh can already show it.
    routine_ = StartRoutine(RefreshLoop());
}

void GarageCarInfo::OnDisable() {
    // The listener captured `this`, so it must not outlive the panel's active time.
    Garage::OnSelectCar().Remove(selectToken_);
    selectToken_ = 0;
    StopRoutine(routine_);
}

engine::Task<> GarageCarInfo::RefreshLoop() {
    for (;;) {
        Refresh();
        // Real time keeps the panel refreshing when game time is slowed or paused.
        co_await engine::WaitRealtime(0.2);
    }
}

void GarageCarInfo::Refresh() {
    // Without a model or with a negative id the panel keeps what it last showed.
    if (!model || model->id < 0) return;
    const int id = model->id;
    const CarUpgrades& u = model->upgrades;
    if (engine::Text* name = displayName.Get())
        name->SetText(Dorvek::Localization::Extensions::Persian(Factory::Cars::GetName(id)));
    using V = CarsConfig::Values;
    // The config's maximum goes along with each value, so different cars are measured on one
    // scale.
    if (auto* b = acceleration.Get())
        b->Set(V::GetAcceleration(id, u.acceleration), CarsConfig::MaxAcceleration());
    if (auto* b = speed.Get()) b->Set(V::GetSpeed(id, u.speed), CarsConfig::MaxSpeed());
    if (auto* b = handling.Get()) b->Set(V::GetHandling(id, u.handling), CarsConfig::MaxHandling());
    if (auto* b = brake.Get()) b->Set(V::GetBrake(id, u.brake), CarsConfig::MaxBrake());
    // This bar is fed the nitro regeneration figure, not an amount carried.
    if (auto* b = nitros.Get()) b->Set(V::GetNosRegenerate(id, u.nitros), CarsConfig::MaxNitros());
}

void GarageCarInfo::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    auto path = [&](const char* key) { return f.value(key, std::string()); };
    // Copied into locals because the deferred step runs later and should not depend on `f` still
    // existing.
    const std::string n = path("displayName"), a = path("acceleration"), s = path("speed"),
                      h = path("handling"), b = path("brake"), o = path("nitros");
    linker.Defer([=, this, &linker] {
        displayName = linker.ComponentAt<engine::Text>(n);
        acceleration = linker.ComponentAt<GarageProgressBar>(a);
        speed = linker.ComponentAt<GarageProgressBar>(s);
        handling = linker.ComponentAt<GarageProgressBar>(h);
        brake = linker.ComponentAt<GarageProgressBar>(b);
        nitros = linker.ComponentAt<GarageProgressBar>(o);
    });
}

}  // namespace game
