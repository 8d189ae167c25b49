/*
 * Simulates a fixed pool of particles on the CPU and refills it. Each update first ages, ends and
 * moves the live slots, then turns the emission rate into a whole number of births, which Spawn
 * places in dead slots; Emit sends its bursts down the same path. A slot is free when its alive
 * flag is off, so ending a particle moves and releases nothing.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Template.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace engine {

DORVEK_COMPONENT(ParticleSystem);

namespace {
std::vector<ParticleSystem*>& Registry() {
    static std::vector<ParticleSystem*> all;
    return all;
}
}  // namespace

const std::vector<ParticleSystem*>& ParticleSystem::All() {
    return Registry();
}

void ParticleSystem::OnCreate() {
    particles_.assign(std::size_t(std::max(1, maxParticles)), Particle{});
    if (playOnAwake) playing_ = true;
}
void ParticleSystem::OnEnable() {
    Registry().push_back(this);
}
void ParticleSystem::OnDisable() {
    std::erase(Registry(), this);
}

void ParticleSystem::SetMaxParticles(int count) {
    maxParticles = std::clamp(count, 1, 100000);
    particles_.assign(std::size_t(maxParticles), Particle{});
}

void ParticleSystem::Play() {
    playing_ = true;
}
void ParticleSystem::Stop() {
    playing_ = false;
}
void ParticleSystem::Clear() {
    for (auto& p : particles_) p.alive = false;
}

int ParticleSystem::AliveCount() const {
    return int(
        std::count_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.alive; }));
}

void ParticleSystem::Emit(int count) {
    // A zero count has to leave here: EffectCount gives at least one, so it would turn into a
    // particle.
    if (count <= 0) return;
    Spawn(GraphicsSettings::EffectCount(count));
}

// Claims dead slots in pool order until `count` runs out. With the pool full the remaining births
// are dropped, and live particles are left alone.
void ParticleSystem::Spawn(int count) {
    if (particles_.empty()) particles_.assign(std::size_t(std::max(1, maxParticles)), Particle{});
    const Transform& t = GetTransform();
    const glm::vec3 origin = t.Position();
    const glm::vec3 fwd = t.Forward(), right = t.Right(), up = t.Up();
    const float spread = std::tan(glm::radians(spreadDegrees));
    for (auto& p : particles_) {
        if (count <= 0) break;
        if (p.alive) continue;
        // The square root spreads directions evenly over the cone's disc instead of crowding its
        // axis. For 15 degrees `spread` is 0.268, so a draw of 0.25 gives r = 0.134, about 7.6
        // degrees off the axis.
        const float a = Random::Value01() * 6.2831853f, r = std::sqrt(Random::Value01()) * spread;
        const glm::vec3 dir = glm::normalize(fwd + (right * std::cos(a) + up * std::sin(a)) * r);
        p.position = origin;
        p.velocity = dir * startSpeed + carrierVelocity;
        p.age = 0.0f;
        p.lifetime = startLifetime;
        p.size = startSize;
        p.alive = true;
        --count;
    }
}

glm::vec4 ParticleSystem::ColorOf(const Particle& p) const {
    const float k = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
    return glm::mix(startColor, endColor, k);
}

float ParticleSystem::SizeOf(const Particle& p) const {
    // A lifetime of zero avoids the division and reads as the end size. From 0.2 to 0.05, a
    // quarter of the way through life gives 0.1625.
    const float k = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
    return startSize + (endSize - startSize) * k;
}

void ParticleSystem::OnUpdate() {
    const float dt = Time::DeltaTime();
    for (auto& p : particles_) {
        if (!p.alive) continue;
        p.age += dt;
        if (p.age >= p.lifetime) {
            p.alive = false;
            continue;
        }
        // Velocity changes before position, so this step's move already includes its gravity.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    if (!playing_) return;
    // The fraction is carried between frames: 20 per second at full share and 0.016 s adds 0.32,
    // so the fourth frame reaches 1.28, spawns one and keeps 0.28.
    emitAccumulator_ += emissionRate * GraphicsSettings::EffectShare() * dt;
    const int n = int(emitAccumulator_);
    if (n > 0) {
        emitAccumulator_ -= float(n);
        Spawn(n);
    }
}

void ParticleSystem::ReadFields(const Json& f, TemplateLinker&) {
    emissionRate = f.value("emissionRate", emissionRate);
    startLifetime = f.value("lifetime", startLifetime);
    startSpeed = f.value("speed", startSpeed);
    startSize = f.value("startSize", startSize);
    endSize = f.value("endSize", endSize);
    if (f.contains("startColor")) startColor = JsonColor(f["startColor"]);
    if (f.contains("endColor")) endColor = JsonColor(f["endColor"]);
    if (f.contains("gravity")) gravity = JsonVec3(f["gravity"]);
    spreadDegrees = f.value("spread", spreadDegrees);
    maxParticles = std::clamp(f.value("maxParticles", maxParticles), 1, 100000);
    additive = f.value("additive", additive);
    playOnAwake = f.value("playOnAwake", playOnAwake);
    looping = f.value("looping", looping);
}

}  // namespace engine
