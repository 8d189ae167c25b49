#pragma once
// A piston that launches cars: a car waiting in its trigger zone starts a stroke; after a short delay
// the gate (a kinematic body) pushes out along the piston's -z following `gateMovement`, holds, and
// retracts. While the gate pushes, its impulser is active: a basket piston throws whatever it touches
// at a set velocity (into the basket) instead of relying on the push alone.

#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/records/ResponseCurve.h"

namespace engine {
class AudioSource;
class ParticleSystem;
class RigidBody;
}  // namespace engine

namespace game {

class PistonImpulser : public engine::Component {
  public:
    bool basketball = false;
    glm::vec3 basketballVelocity{0.0f, 1.0f, 0.0f};
    bool Activated = false;
    // Bodies thrown since creation (tests and the playability checks read it).
    int Throws() const { return throws_; }

    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionStay(const engine::Collision& collision) override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    void Push(const engine::Collision& collision);
    int throws_ = 0;
};

class PistonMechanism : public engine::Component {
  public:
    engine::Handle<engine::AudioSource> pistonAudio;
    engine::Handle<engine::Node> tube;
    engine::Handle<engine::RigidBody> gate;
    ResponseCurve gateMovement;
    engine::Handle<engine::ParticleSystem> forward;
    engine::Handle<engine::ParticleSystem> backward;
    engine::Handle<PistonImpulser> impulser;

    // Wired to the trigger zone's TriggerListener::onStay.
    void OnChildTriggerStay(engine::Collider& other);
    // The gate's pose at `t` seconds of the stroke.
    void PlaceGate(float t);

    void OnCreate() override;
    void OnTriggerStay(engine::Collider& other) override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    engine::Task<> Stroke();
    bool stroking_ = false;
};

}  // namespace game
