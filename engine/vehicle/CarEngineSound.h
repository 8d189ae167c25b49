#pragma once
// The car's voice: an AudioSource on the same node loops the engine clip with its pitch following the
// rpm (and a little more volume under throttle), and plays the crash clip when the controller reports a
// crash. Headless the source still tracks pitch and plays, so tests hear what a player would.

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {

class AudioClip;
class AudioSource;
class CarController;

class CarEngineSound : public Component {
  public:
    float idlePitch = 0.6f;
    float maxPitch = 2.0f;
    float idleVolume = 0.35f;
    float throttleVolume = 0.65f;
    std::shared_ptr<AudioClip> engineClip;
    std::shared_ptr<AudioClip> crashClip;

    // Pitch for an rpm between idle and the rev limit.
    static float PitchFor(float rpm, float idleRpm, float maxRpm, float idlePitch, float maxPitch);

    void OnStart() override;
    void OnUpdate() override;
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  private:
    Handle<Component> controller_;
    Handle<Component> source_;
    bool subscribed_ = false;
};

}  // namespace engine
