#include "game/cars/CarEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Engine.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/GroundSurface.h"
#include "engine/vehicle/VehicleWheel.h"
#include "game/cars/SkidMarks.h"

namespace game {

DORVEK_COMPONENT(CarEffects);

namespace {
constexpr glm::vec4 kSmoke{0.86f, 0.86f, 0.88f, 0.26f};
constexpr glm::vec4 kDirtDust{0.52f, 0.40f, 0.27f, 0.45f};
constexpr glm::vec4 kGrassDust{0.42f, 0.42f, 0.25f, 0.18f};

// Smoke: big slow puffs that rise and spread; its colour follows the surface each frame.
constexpr CarEffects::Look kSmokeLook{
    90, 0.0f, 1.6f, 1.2f, 55.0f, 0.6f, 3.2f, kSmoke, {0.86f, 0.86f, 0.88f, 0.0f}, 0.6f, false};
// Sparks: small hot points thrown off the hit and falling.
constexpr CarEffects::Look kSparksLook{
    80,    0.0f, 0.45f, 7.0f, 70.0f, 0.09f, 0.03f, {1.0f, 0.9f, 0.55f, 1.0f}, {1.0f, 0.35f, 0.05f, 0.0f},
    -9.8f, true};
// Nitro: a short blue core burning out to orange.
constexpr CarEffects::Look kFlameLook{
    60,   90.0f, 0.16f, 9.0f, 7.0f, 0.32f, 0.08f, {0.55f, 0.75f, 1.0f, 0.95f}, {1.0f, 0.45f, 0.1f, 0.0f},
    0.0f, true};

float Smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
}  // namespace

float CarEffects::SmokeRate(float slide, float speedKmh, bool looseGround) {
    const float speed = std::abs(speedKmh);
    if (speed < 6.0f) return 0.0f;
    const float smoke = Smooth(0.15f, 0.8f, slide) * Smooth(6.0f, 30.0f, speed) * 70.0f;
    // On loose ground the tyres kick dust up whenever the car moves fast, more when they slide.
    const float dust = looseGround ? Smooth(20.0f, 80.0f, speed) * 18.0f : 0.0f;
    return smoke + dust;
}

int CarEffects::SparkCount(float deltaV) {
    if (deltaV < 2.5f) return 0;
    return int(std::lround(6.0f + 34.0f * Smooth(2.5f, 12.0f, deltaV)));
}

engine::ParticleSystem* CarEffects::MakeEmitter(const char* name, const Look& look) {
    engine::Node* n = engine::Node::Create(name, &GetNode()).get();
    auto* ps = n->AddComponent<engine::ParticleSystem>();
    ps->playOnAwake = false;
    ps->Stop();
    ps->SetMaxParticles(look.most);
    ps->emissionRate = look.rate;
    ps->startLifetime = look.lifetime;
    ps->startSpeed = look.speed;
    ps->spreadDegrees = look.spread;
    ps->startSize = look.startSize;
    ps->endSize = look.endSize;
    ps->startColor = look.startColor;
    ps->endColor = look.endColor;
    ps->gravity = glm::vec3(0.0f, look.lift, 0.0f);
    ps->additive = look.additive;
    return ps;
}

void CarEffects::OnStart() {
    auto* car = GetNode().GetComponent<engine::CarController>();
    if (engine::Engine::Headless() || car == nullptr) {
        SetEnabled(false);
        return;
    }
    car_ = engine::HandleOf(car);
    body_ = engine::HandleOf(GetNode().GetComponent<engine::RigidBody>());
    // The exhaust sits at the tail of the body, a little above the sill.
    if (engine::Node* body = GetNode().Find("Body"))
        if (auto* r = body->GetComponent<engine::MeshRenderer>(); r && r->GetMesh()) {
            const auto& b = r->GetMesh()->LocalBounds();
            rearZ_ = b.min.z + 0.05f;
            exhaustY_ = b.min.y + 0.22f;
        }
    for (std::size_t i = 0; i < smoke_.size() && i < car->Wheels().size(); ++i)
        smoke_[i] = engine::HandleOf(MakeEmitter("TyreSmoke", kSmokeLook));
    sparks_ = engine::HandleOf(MakeEmitter("Sparks", kSparksLook));
    auto* flame = MakeEmitter("NitroFlame", kFlameLook);
    flame->GetTransform().SetLocalPosition(glm::vec3(0.0f, exhaustY_, rearZ_));
    // The emitter's +Z points out of the tail.
    flame->GetTransform().SetLocalRotation(glm::quat(glm::radians(glm::vec3(0.0f, 180.0f, 0.0f))));
    flame_ = engine::HandleOf(flame);
    Subscribe(car->OnCrash, [this](const engine::Collision& c) { OnCrash(c); });
}

SkidMarks* CarEffects::Marks() {
    // Looked up again only when the car has moved under another parent (garage to playground).
    engine::Node* parent = GetNode().Parent();
    if (parent == nullptr) return nullptr;
    SkidMarks* marks = marks_.Get();
    if (marks == nullptr || marks->GetNode().Parent() != parent) {
        marks = &SkidMarks::Under(*parent);
        marks_ = engine::HandleOf(marks);
    }
    return marks;
}

void CarEffects::UpdateWheel(std::size_t i, engine::VehicleWheel& wheel, float speedKmh) {
    auto* ps = smoke_[i].Get();
    if (ps == nullptr) return;
    if (!wheel.IsGrounded()) {
        ps->Stop();
        return;
    }
    const engine::RaycastHit& hit = wheel.Hit();
    const auto surface = engine::GroundSurface::Of(hit);
    const bool loose = surface != engine::GroundSurface::Kind::Road;
    const float slide = std::abs(speedKmh) > 8.0f ? wheel.SlideAmount() : 0.0f;
    // Rubber only marks a hard surface.
    if (!loose && slide > 0.25f)
        if (SkidMarks* marks = Marks())
            marks->Slide(reinterpret_cast<std::uintptr_t>(&wheel), hit.point, hit.normal, slide);
    const float rate = SmokeRate(slide, speedKmh, loose);
    if (rate <= 0.0f) {
        ps->Stop();
        return;
    }
    ps->emissionRate = rate;
    const glm::vec4 colour = surface == engine::GroundSurface::Kind::Dirt    ? kDirtDust
                             : surface == engine::GroundSurface::Kind::Grass ? kGrassDust
                                                                             : kSmoke;
    ps->startColor = colour;
    ps->endColor = glm::vec4(glm::vec3(colour), 0.0f);
    // Rising from the contact patch, thrown back and up from the car.
    auto& t = ps->GetTransform();
    t.SetPosition(hit.point + hit.normal * 0.15f);
    const glm::vec3 back = -GetTransform().Forward() * (speedKmh >= 0.0f ? 1.0f : -1.0f);
    t.SetRotation(glm::quatLookAtLH(glm::normalize(back + hit.normal * 0.6f), hit.normal));
    ps->Play();
}

void CarEffects::OnUpdate() {
    auto* car = car_.Get();
    if (car == nullptr) return;
    const float speed = car->ForwardSpeedKmh();
    const glm::vec3 velocity = body_.Get() ? body_.Get()->Velocity() : glm::vec3(0.0f);
    // Smoke hangs in the air behind the car; the flame and sparks fly with it.
    for (auto& h : smoke_)
        if (auto* ps = h.Get()) ps->carrierVelocity = velocity * 0.25f;
    if (auto* ps = flame_.Get()) ps->carrierVelocity = velocity;
    if (auto* ps = sparks_.Get()) ps->carrierVelocity = velocity * 0.6f;
    const auto& wheels = car->Wheels();
    for (std::size_t i = 0; i < smoke_.size() && i < wheels.size(); ++i)
        if (wheels[i] != nullptr) UpdateWheel(i, *wheels[i], speed);
    // Nitro always flames; the bought exhaust-flame option adds flames on upshifts and at high revs
    // off the throttle.
    if (auto* flame = flame_.Get()) {
        const bool on = car->NitroActive() || car->ExhaustFlameActive();
        if (on && !flame->IsPlaying())
            flame->Play();
        else if (!on && flame->IsPlaying())
            flame->Stop();
    }
}

void CarEffects::OnCrash(const engine::Collision& collision) {
    auto* sparks = sparks_.Get();
    auto* body = body_.Get();
    if (sparks == nullptr || body == nullptr || collision.ContactCount() == 0) return;
    const float deltaV = glm::length(collision.impulse) / std::max(1.0f, body->Mass());
    const int count = SparkCount(deltaV);
    if (count == 0) return;
    const engine::ContactPoint& c = collision.GetContact(0);
    auto& t = sparks->GetTransform();
    t.SetPosition(c.point);
    // Thrown off the surface that was hit, back towards this car.
    const glm::vec3 n = glm::length(c.normal) > 0.5f ? c.normal : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 up = std::abs(n.y) > 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    t.SetRotation(glm::quatLookAtLH(n, up));
    sparks->Emit(count);
}

}  // namespace game
