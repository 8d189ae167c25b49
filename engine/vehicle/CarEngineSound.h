#pragma once
// The car's sounds, on audio sources the component adds to its node:
// - the engine: a loop recorded at `clipRpm`, played at rpm / clipRpm (so its fundamental follows the
//   engine's speed), louder under throttle, with a clunk and a short dip in level at each gear change;
// - the tyres: a squeal whose level follows how hard they slide (drift angle, locked or spinning
//   wheels, hard braking), and a gravel rumble on dirt and grass (GroundSurface);
// - the nitro's roar while it burns, a thud when the car lands after a jump;
// - impacts reported by the controller (crashes), their level from the collision's strength: a light
//   knock below `heavyImpactForce`, a crash above; and the clatter of a panel coming off (PlayPanel).
// The locally driven car is heard as it is (not positional); every other car is heard from where it
// is, through the listener (engine/audio). A car that cannot be driven (on show in the garage) is
// silent. Headless the sources still track pitch and play, so tests
// hear what a player would.

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {

class AudioClip;
class AudioSource;
class CarController;
struct Collision;

class CarEngineSound : public Component {
  public:
    // The engine.
    std::shared_ptr<AudioClip> engineClip;
    float clipRpm = 3000.0f;
    float idleVolume = 0.15f;
    float throttleVolume = 0.25f;
    std::shared_ptr<AudioClip> shiftClip;
    // Tyres and ground.
    std::shared_ptr<AudioClip> skidClip;
    std::shared_ptr<AudioClip> dirtClip;
    // Nitro and landing.
    std::shared_ptr<AudioClip> nitroClip;
    std::shared_ptr<AudioClip> landClip;
    // Impacts: strength in newtons, as the controller measures a crash.
    std::shared_ptr<AudioClip> crashClip;
    std::shared_ptr<AudioClip> hitClip;
    float heavyImpactForce = 150000.0f;
    float fullImpactForce = 600000.0f;
    // A body panel coming loose or falling off.
    std::shared_ptr<AudioClip> panelClip;

    // The engine loop's pitch at `rpm`.
    static float PitchFor(float rpm, float clipRpm);
    // How hard the tyres slide, 0..1.
    static float SkidAmount(const CarController& car);
    // The level of an impact of `strength` newtons: from a quarter at `minForce` to full at `fullForce`.
    static float ImpactVolume(float strength, float minForce, float fullForce);

    // A panel of this car came loose (volume about a half) or off (1).
    void PlayPanel(float volume);

    AudioSource* EngineSource() const;
    AudioSource* SkidSource() const;
    AudioSource* DirtSource() const;
    AudioSource* NitroSource() const;
    AudioSource* EffectsSource() const;

    void OnStart() override;
    void OnUpdate() override;
    void OnDisable() override;
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  private:
    // A shift, a landing, a knock and a torn panel can overlap.
    static constexpr std::size_t kOneShotsAtOnce = 6;
    void OnCrash(const Collision& collision);
    void FollowLevel(AudioSource* source, float target, float attack, float release, float dt);

    Handle<Component> controller_;
    Handle<Component> engine_, skid_, dirt_, nitro_, effects_;
    bool subscribed_ = false;
    int lastGear_ = 0;
    float shiftDip_ = 0.0f;  // seconds left of the dip after a gear change
    float airborne_ = 0.0f;  // seconds in the air
    float engineLevel_ = 0.0f;
};

}  // namespace engine
