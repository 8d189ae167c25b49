/*
 * Turns the car's powertrain state into one continuous engine note. At start it looks up the
 * controller on its node or above, takes or creates an AudioSource on its own node, and keeps
 * handles to both. Each update resolves those handles again and does nothing if either is gone.
 * Crashes arrive as controller events instead of being polled, and share the engine's source.
 */
#include "engine/vehicle/CarEngineSound.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"

namespace engine {

DORVEK_COMPONENT(CarEngineSound);

// With idle at 1000, limit at 7000 and pitches 0.6 to 2.0, 4000 rpm gives t = 0.5 and pitch 1.3. A
// limit at or below idle yields the low pitch instead of dividing by zero.
float CarEngineSound::PitchFor(float rpm, float idleRpm, float maxRpm, float low, float high) {
    float t = maxRpm > idleRpm ? std::clamp((rpm - idleRpm) / (maxRpm - idleRpm), 0.0f, 1.0f) : 0.0f;
    return low + (high - low) * t;
}

void CarEngineSound::OnStart() {
    auto* car = GetNode().GetComponentInParent<CarController>();
    auto* src = GetNode().GetComponent<AudioSource>();
    if (!src) src = GetNode().AddComponent<AudioSource>();
    controller_ = car ? HandleOf<Component>(car) : Handle<Component>();
    source_ = HandleOf<Component>(src);
    if (engineClip) {
        src->SetClip(engineClip);
        src->SetLoop(true);
        src->Play();
    }
    // The flag keeps a repeated start from adding a second handler, which would play every crash
    // twice.
    if (car && !subscribed_) {
        subscribed_ = true;
        Subscribe(car->OnCrash, [this](const Collision&) {
            auto* s = static_cast<AudioSource*>(source_.Get());
            if (s && crashClip) s->PlayOneShot(crashClip);
        });
    }
}

void CarEngineSound::OnUpdate() {
    auto* car = static_cast<CarController*>(controller_.Get());
    auto* src = static_cast<AudioSource*>(source_.Get());
    if (!car || !src) return;
    const Drivetrain& d = car->Powertrain();
    float pitch = PitchFor(d.Rpm(), Drivetrain::IdleRpm, d.MaxRpm(), idlePitch, maxPitch);
    // Ease the pitch so gear changes sweep instead of jumping.
    float k = std::clamp(Time::DeltaTime() * 10.0f, 0.0f, 1.0f);
    // At 60 frames per second k is about 0.17; frames of 0.1 s or longer land on the target at
    // once.
    src->SetPitch(src->Pitch() + (pitch - src->Pitch()) * k);
    // When the direction is reverse, the brake input counts as the load.
    float drive = car->MovingDirection() == 1 ? car->Throttle() : car->Brake();
    src->SetVolume(car->CanControl() ? idleVolume + throttleVolume * drive : idleVolume * 0.5f);
}

void CarEngineSound::ReadFields(const Json& f, TemplateLinker&) {
    idlePitch = f.value("idlePitch", idlePitch);
    maxPitch = f.value("maxPitch", maxPitch);
    idleVolume = f.value("idleVolume", idleVolume);
    throttleVolume = f.value("throttleVolume", throttleVolume);
    if (f.contains("engineClip") && f["engineClip"].is_string())
        engineClip = AudioClip::Load(f["engineClip"].get<std::string>());
    if (f.contains("crashClip") && f["crashClip"].is_string())
        crashClip = AudioClip::Load(f["crashClip"].get<std::string>());
}

}  // namespace engine
