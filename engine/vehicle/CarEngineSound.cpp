/*
 * Turns a car's motion into sound. At start it finds the CarController at or above its node and
 * adds audio sources: looping ones for engine, skid, dirt and nitro, plus one for one-shots. Each
 * frame it reads rpm, gear, pedals, wheel contacts and nitro from the controller and eases the
 * loops' pitch and volume towards them, while gear shifts and landings fire one-shots. Crashes
 * arrive separately, through the controller's OnCrash event. Clips and levels come from
 * ReadFields, which has to run before OnStart for the loop clips to reach their sources.
 */
#include "engine/vehicle/CarEngineSound.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/physics/Collision.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/GroundSurface.h"
#include "engine/vehicle/VehicleWheel.h"

namespace engine {

DORVEK_COMPONENT(CarEngineSound);

namespace {

// Two cars that hit each other both report the crash; one sound is heard.
struct LastImpact {
    // Starting at -1 keeps the first crash audible even at game time 0: the gap is then 1 s,
    // beyond the 0.15 s window.
    double time = -1.0;
    glm::vec3 at{0.0f};
};
// Shared by all cars, since the two reports of one collision reach different components.
LastImpact lastImpact;

// Shorter hops, such as those over bumps, end without a landing sound.
constexpr float kLandAfterSeconds = 0.35f;

// A missing or non-string field keeps the clip already set.
std::shared_ptr<AudioClip> ClipField(const Json& f, const char* name, std::shared_ptr<AudioClip> current) {
    if (f.contains(name) && f[name].is_string()) return AudioClip::Load(f[name].get<std::string>());
    return current;
}

}  // namespace

// The clip plays at its natural pitch when the engine turns at clipRpm: with clipRpm 3000, 6000
// rpm gives 2. The floor of 100 prevents division by zero.
float CarEngineSound::PitchFor(float rpm, float clipRpm) {
    return std::clamp(rpm / std::max(100.0f, clipRpm), 0.05f, 4.0f);
}

// The worst-sliding wheel sets the amount, which then fades in between 8 and 38 km/h. A slide of
// 0.8 at 23 km/h gives 0.8 * 0.5 = 0.4.
float CarEngineSound::SkidAmount(const CarController& car) {
    const float speed = std::abs(car.ForwardSpeedKmh());
    if (speed < 8.0f || !car.IsGrounded()) return 0.0f;
    const float atSpeed = std::clamp((speed - 8.0f) / 30.0f, 0.0f, 1.0f);
    float amount = 0.0f;
    for (const VehicleWheel* w : car.Wheels()) amount = std::max(amount, w->SlideAmount());
    // Hard braking squeals even when the brakes do not lock.
    if (car.MovingDirection() == 1 && car.Brake() > 0.6f && speed > 25.0f) amount = std::max(amount, 0.5f);
    return amount * atSpeed;
}

// The square root lifts weaker hits: a quarter of the way from minForce to fullForce gives 0.25 +
// 0.75 * 0.5 = 0.625. The quietest accepted hit still plays at 0.25.
float CarEngineSound::ImpactVolume(float strength, float minForce, float fullForce) {
    if (strength < minForce) return 0.0f;
    const float t =
        fullForce > minForce ? std::clamp((strength - minForce) / (fullForce - minForce), 0.0f, 1.0f) : 1.0f;
    return 0.25f + 0.75f * std::sqrt(t);
}

namespace {
template <typename T>
T* As(const Handle<Component>& h) {
    // The cast is unchecked, so each handle must only ever hold the type its accessor asks for.
    // Null stays null.
    return static_cast<T*>(h.Get());
}
}  // namespace

AudioSource* CarEngineSound::EngineSource() const {
    return As<AudioSource>(engine_);
}
AudioSource* CarEngineSound::SkidSource() const {
    return As<AudioSource>(skid_);
}
AudioSource* CarEngineSound::DirtSource() const {
    return As<AudioSource>(dirt_);
}
AudioSource* CarEngineSound::NitroSource() const {
    return As<AudioSource>(nitro_);
}
AudioSource* CarEngineSound::EffectsSource() const {
    return As<AudioSource>(effects_);
}

void CarEngineSound::OnStart() {
    auto* car = GetNode().GetComponentInParent<CarController>();
    controller_ = car ? HandleOf<Component>(car) : Handle<Component>();
    auto add = [this](Handle<Component>& slot, const std::shared_ptr<AudioClip>& clip, float minDistance) {
        // A filled slot is kept, so running OnStart again does not stack a second source.
        if (slot) return;
        auto* s = GetNode().AddComponent<AudioSource>();
        s->SetClip(clip);
        s->SetLoop(true);
        s->SetVolume(0.0f);
        s->SetDistances(minDistance, 180.0f);
        slot = HandleOf<Component>(s);
    };
    add(engine_, engineClip, 8.0f);
    add(skid_, skidClip, 6.0f);
    add(dirt_, dirtClip, 5.0f);
    add(nitro_, nitroClip, 6.0f);
    add(effects_, nullptr, 8.0f);
    if (auto* fx = EffectsSource()) {
        fx->SetVolume(1.0f);  // one-shots carry their own level
        fx->ReserveOneShots(kOneShotsAtOnce);
    }
    // Subscribing twice would handle each crash twice.
    if (car && !subscribed_) {
        subscribed_ = true;
        Subscribe(car->OnCrash, [this](const Collision& c) { OnCrash(c); });
    }
}

void CarEngineSound::OnDisable() {
    // A car that is hidden or parked leaves no loop behind; OnUpdate starts them again.
    for (auto* s : {EngineSource(), SkidSource(), DirtSource(), NitroSource()})
        if (s && s->IsPlaying()) s->Stop();
    // The engine then swells up from silence when it restarts.
    engineLevel_ = 0.0f;
}

// Closes a share of the gap each frame: from 0 towards 0.6 with attack 15 and dt 0.02, the step is
// 0.3 of the gap, giving 0.18. The clamp stops a long frame from overshooting.
void CarEngineSound::FollowLevel(AudioSource* s, float target, float attack, float release, float dt) {
    if (!s || !s->Clip()) return;
    const float v = s->Volume();
    const float rate = target > v ? attack : release;
    const float next = v + (target - v) * std::clamp(dt * rate, 0.0f, 1.0f);
    // Easing only approaches zero, so a small cutoff is needed to end the fade.
    if (next < 0.005f && target <= 0.0f) {
        // Silent loops stop, so they take no voice from the mixer's budget.
        if (s->IsPlaying()) s->Stop();
        s->SetVolume(0.0f);
        return;
    }
    s->SetVolume(next);
    if (!s->IsPlaying()) s->Play();
}

void CarEngineSound::OnUpdate() {
    auto* car = As<CarController>(controller_);
    auto* engine = EngineSource();
    if (!car || !engine) return;
    const float dt = Time::DeltaTime();
    if (!car->CanControl()) {
        // A car on show (the garage, a parked one) is switched off.
        OnDisable();
        return;
    }
    const bool positional = !car->IsLocallyDriven();
    for (auto* s : {engine, SkidSource(), DirtSource(), NitroSource(), EffectsSource()})
        if (s) s->SetSpatial(positional);

    // Engine: pitch from the rpm (eased over a few frames, so the 50 Hz physics steps do not step the
    // tone; a shift still drops it at once), level from the throttle.
    const Drivetrain& d = car->Powertrain();
    const float pitch = PitchFor(d.Rpm(), clipRpm);
    engine->SetPitch(engine->Pitch() + (pitch - engine->Pitch()) * std::clamp(dt * 40.0f, 0.0f, 1.0f));
    // A lastGear_ of 0 means no gear to compare with, so no shift sounds on that frame.
    if (lastGear_ != 0 && d.Gear() != lastGear_) {
        shiftDip_ = 0.14f;
        if (auto* fx = EffectsSource(); fx && shiftClip) fx->PlayOneShot(shiftClip, 0.45f);
    }
    lastGear_ = d.Gear();
    // In reverse the pedals swap roles, and the brake pedal drives the car.
    const float drive = car->MovingDirection() == 1 ? car->Throttle() : car->Brake();
    float level = idleVolume + throttleVolume * drive;
    if (shiftDip_ > 0.0f) {
        shiftDip_ -= dt;
        level *= 0.55f;
    }
    engineLevel_ += (level - engineLevel_) * std::clamp(dt * 12.0f, 0.0f, 1.0f);
    if (engineClip) {
        engine->SetVolume(engineLevel_);
        if (!engine->IsPlaying()) engine->Play();
    }

    // Tyres.
    const float skid = SkidAmount(*car);
    FollowLevel(SkidSource(), skid * 0.75f, 12.0f, 7.0f, dt);
    if (auto* s = SkidSource()) s->SetPitch(0.92f + 0.18f * skid);
    // Gravel under the wheels on dirt; grass rumbles softer.
    float rough = 0.0f;
    int grounded = 0;
    for (const VehicleWheel* w : car->Wheels()) {
        if (!w->IsGrounded()) continue;
        ++grounded;
        const GroundSurface::Kind kind = GroundSurface::Of(w->Hit());
        // Averaged over the grounded wheels only: two on dirt and two on grass give (2 + 0.9) / 4
        // = 0.725, halved at 25 km/h.
        rough += kind == GroundSurface::Kind::Dirt ? 1.0f : kind == GroundSurface::Kind::Grass ? 0.45f : 0.0f;
    }
    const float speed = std::abs(car->ForwardSpeedKmh());
    const float dirt = grounded > 0 ? rough / float(grounded) * std::clamp(speed / 50.0f, 0.0f, 1.0f) : 0.0f;
    FollowLevel(DirtSource(), dirt * 0.4f, 8.0f, 6.0f, dt);
    if (auto* s = DirtSource()) s->SetPitch(0.8f + 0.4f * std::clamp(speed / 80.0f, 0.0f, 1.0f));

    // Nitro and landing.
    FollowLevel(NitroSource(), car->NitroActive() ? 0.6f : 0.0f, 15.0f, 5.0f, dt);
    if (car->IsAirborne()) {
        airborne_ += dt;
    } else {
        // Volume grows with air time: 0.9 s gives 0.6, and 1.5 s or more gives full volume. The
        // timer is cleared only after this reads it.
        if (airborne_ > kLandAfterSeconds && landClip)
            if (auto* fx = EffectsSource())
                fx->PlayOneShot(landClip, std::clamp(airborne_ / 1.5f, 0.35f, 1.0f));
        airborne_ = 0.0f;
    }
}

// Dividing impulse by the physics step gives newtons, the unit of minCollisionForce: 600 N·s over
// 0.02 s is 30000 N.
void CarEngineSound::OnCrash(const Collision& c) {
    auto* car = As<CarController>(controller_);
    auto* fx = EffectsSource();
    if (!car || !fx) return;
    const float strength = glm::length(c.impulse) / std::max(1e-4f, Time::FixedDeltaTime());
    const float volume = ImpactVolume(strength, car->minCollisionForce, fullImpactForce);
    if (volume <= 0.0f) return;
    const glm::vec3 at = c.ContactCount() > 0 ? c.GetContact(0).point : GetTransform().Position();
    const double now = Time::GameTime();
    // Returning before lastImpact is updated means a suppressed report does not lengthen the
    // window.
    if (now - lastImpact.time < 0.15 && glm::length(at - lastImpact.at) < 4.0f) return;
    lastImpact = {now, at};
    // Without a hitClip, lighter hits fall back to crashClip.
    const auto& clip = strength >= heavyImpactForce || !hitClip ? crashClip : hitClip;
    fx->PlayOneShot(clip, volume);
}

void CarEngineSound::PlayPanel(float volume) {
    if (auto* fx = EffectsSource(); fx && panelClip)
        fx->PlayOneShot(panelClip, std::clamp(volume, 0.0f, 1.0f));
}

void CarEngineSound::ReadFields(const Json& f, TemplateLinker&) {
    clipRpm = f.value("clipRpm", clipRpm);
    idleVolume = f.value("idleVolume", idleVolume);
    throttleVolume = f.value("throttleVolume", throttleVolume);
    heavyImpactForce = f.value("heavyImpactForce", heavyImpactForce);
    fullImpactForce = f.value("fullImpactForce", fullImpactForce);
    engineClip = ClipField(f, "engineClip", engineClip);
    shiftClip = ClipField(f, "shiftClip", shiftClip);
    skidClip = ClipField(f, "skidClip", skidClip);
    dirtClip = ClipField(f, "dirtClip", dirtClip);
    nitroClip = ClipField(f, "nitroClip", nitroClip);
    landClip = ClipField(f, "landClip", landClip);
    crashClip = ClipField(f, "crashClip", crashClip);
    hitClip = ClipField(f, "hitClip", hitClip);
    panelClip = ClipField(f, "panelClip", panelClip);
}

}  // namespace engine
