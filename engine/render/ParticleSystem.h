#pragma once
// engine::ParticleSystem: a simple CPU particle emitter (exhaust flames, nitro, dust, confetti).
// Particles are simulated in OnUpdate on game time, headless included, and drawn as camera-facing
// additive or alpha-blended quads. The pool is sized once to maxParticles; emitting never allocates.
// The effect detail of the graphics settings thins what an effect emits (GraphicsSettings::EffectShare),
// its steady stream and its bursts alike.

#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class ParticleSystem : public Component {
  public:
    struct Particle {
        glm::vec3 position{0.0f};  // world space
        glm::vec3 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
        float size = 0.1f;
        bool alive = false;
    };

    // Settings.
    float emissionRate = 20.0f;  // particles per second while playing
    float startLifetime = 1.0f;
    float startSpeed = 2.0f;
    float startSize = 0.2f;
    float endSize = 0.05f;
    glm::vec4 startColor{1.0f, 0.8f, 0.3f, 1.0f};
    glm::vec4 endColor{1.0f, 0.2f, 0.0f, 0.0f};
    glm::vec3 gravity{0.0f};
    // Added to every particle's velocity as it is emitted: the velocity of what carries the emitter
    // (a car's exhaust), so its particles leave from where it is, not from where it was.
    glm::vec3 carrierVelocity{0.0f};
    float spreadDegrees = 15.0f;  // cone around the node's +Z
    int maxParticles = 200;
    bool additive = true;
    bool playOnAwake = true;
    bool looping = true;

    // Sets maxParticles and makes room for that many (live particles are dropped), for systems made in
    // code after OnCreate has sized them.
    void SetMaxParticles(int count);
    void Play();
    void Stop();  // stops emitting; live particles finish
    void Clear();
    bool IsPlaying() const { return playing_; }
    // Spawns `count` particles now, thinned to the effect detail's share (rounded, at least one).
    void Emit(int count);
    int AliveCount() const;
    const std::vector<Particle>& Particles() const { return particles_; }
    // Colour and size of a particle at its age.
    glm::vec4 ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    static const std::vector<ParticleSystem*>& All();
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    void ReadFields(const Json& fields, TemplateLinker& linker) override;

  private:
    void Spawn(int count);
    std::vector<Particle> particles_;
    float emitAccumulator_ = 0.0f;
    bool playing_ = false;
};

}  // namespace engine
