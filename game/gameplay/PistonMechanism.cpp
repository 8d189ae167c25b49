/*
 * Runs a piston that strokes when a car waits at it. Trigger events from the piston itself or from
 * its zone meet in OnChildTriggerStay, which starts the Stroke routine unless one is running.
 * Stroke walks the first four keys of gateMovement and has PlaceGate move the gate and stretch the
 * tube. During the first phase it also activates the impulser on the gate, whose collision
 * handlers can then throw a car or ball.
 */
#include "game/gameplay/PistonMechanism.h"

#include "engine/assets/Template.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "game/account/Config.h"
#include "game/gameplay/PhysicsLayer.h"
#include "game/gameplay/TriggerListener.h"

namespace game {

DORVEK_COMPONENT(PistonMechanism);
DORVEK_COMPONENT(PistonImpulser);

void PistonImpulser::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    basketball = f.value("basketball", basketball);
    if (f.contains("basketballVelocity")) basketballVelocity = engine::JsonVec3(f["basketballVelocity"]);
}

void PistonImpulser::OnCollisionEnter(const engine::Collision& collision) {
    Push(collision);
}
void PistonImpulser::OnCollisionStay(const engine::Collision& collision) {
    Push(collision);
}

// Enter and stay contacts both come here. The velocity is set, not added, so repeated contacts in
// one stroke do not build up speed. throws_ therefore counts contacts that were acted on, not
// separate objects.
void PistonImpulser::Push(const engine::Collision& collision) {
    if (!Activated || collision.ContactCount() < 1 || collision.rigidbody == nullptr) return;
    const int layer = collision.Layer();
    if (layer != PhysicsLayer::Vehicles() && layer != PhysicsLayer::Ball()) return;
    if (!basketball) return;  // a plain gate pushes with its own motion
    collision.rigidbody->SetVelocity(basketballVelocity);
    ++throws_;
}

void PistonMechanism::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    if (f.contains("gateMovement")) {
        try {
            gateMovement = f["gateMovement"].get<ResponseCurve>();
            gateMovement.Normalize();
        } catch (const std::exception& e) {
            engine::Log::Error("[Playground] piston " + Name() + ": bad gateMovement: " + e.what());
        }
    }
    // Paths name nodes below the piston, so one piston template fits anywhere in a scene.
    auto path = [&f](const char* key) { return f.value(key, std::string()); };
    // The paths are read now and captured by value, because the deferred call must not rely on the
    // fields still existing.
    linker.Defer([this, audio = path("pistonAudio"), tubePath = path("tube"), gatePath = path("gate"),
                  fwd = path("forward"), bwd = path("backward"), zone = path("zone")] {
        auto below = [this](const std::string& p) { return p.empty() ? nullptr : GetNode().Find(p); };
        // The pointer argument is only there to let the compiler deduce T; its value is unused. An
        // empty path or a missing node gives an empty handle.
        auto component = [&below]<typename T>(const std::string& p, T*) {
            engine::Node* n = below(p);
            return engine::HandleOf(n ? n->GetComponent<T>() : nullptr);
        };
        pistonAudio = component(audio, static_cast<engine::AudioSource*>(nullptr));
        tube = engine::HandleOf(below(tubePath));
        gate = component(gatePath, static_cast<engine::RigidBody*>(nullptr));
        forward = component(fwd, static_cast<engine::ParticleSystem*>(nullptr));
        backward = component(bwd, static_cast<engine::ParticleSystem*>(nullptr));
        // The impulser is looked up on the gate's own node, so without a gate there is none and
        // Stroke skips it.
        if (gate) impulser = engine::HandleOf(gate->GetNode().GetComponent<PistonImpulser>());
        if (!gate)
            engine::Log::Error("[Playground] piston " + Name() + ": no gate body at \"" + gatePath + "\"");
        // The zone is a child trigger; its listener forwards the cars waiting in it.
        engine::Node* zoneNode = below(zone);
        if (auto* listener = zoneNode ? zoneNode->GetComponent<TriggerListener>() : nullptr) {
            // The listener's callback holds a handle instead of this, and does nothing when the
            // handle yields no piston.
            engine::Handle<PistonMechanism> self = engine::HandleOf(this);
            Subscribe(listener->onStay, [self](engine::Collider& other) {
                if (auto* p = self.Get()) p->OnChildTriggerStay(other);
            });
        }
    });
}

void PistonMechanism::OnCreate() {
    // Stroke reads keys 1 to 3. A shorter curve is only reported here; OnChildTriggerStay is what
    // refuses to start a stroke with it.
    if (gateMovement.keys.size() < 4)
        engine::Log::Error("[Playground] piston " + Name() + ": gateMovement needs at least four keys");
}

void PistonMechanism::OnTriggerStay(engine::Collider& other) {
    OnChildTriggerStay(other);
}

void PistonMechanism::OnChildTriggerStay(engine::Collider& other) {
    if (stroking_ || gateMovement.keys.size() < 4) return;
    if (other.ReportNode().Layer() != PhysicsLayer::Vehicles()) return;
    // Set before the routine starts, since stay events keep arriving while the car waits and each
    // would start another stroke.
    stroking_ = true;
    StartRoutine(Stroke());
}

// The curve value is the gate's travel along the piston's negative z. At 2 the gate stands at
// local (0, 0, -2) and the tube's z scale is 3; at 0 the gate is at the piston's origin and the
// tube has scale 1.
void PistonMechanism::PlaceGate(float t) {
    const float s = gateMovement.Evaluate(t);
    if (auto* body = gate.Get()) {
        const glm::vec3 world = glm::vec3(GetTransform().LocalToWorld() * glm::vec4(0.0f, 0.0f, -s, 1.0f));
        // A kinematic body is moved through the physics, so the gate can push what it touches;
        // other bodies are placed directly.
        if (body->IsKinematic())
            body->MovePosition(world);
        else
            body->GetTransform().SetPosition(world);
    }
    if (auto* t2 = tube.Get()) t2->GetTransform().SetLocalScale(glm::vec3(1.0f, 1.0f, s + 1.0f));
}

// One timer runs through all three phases. With keys at 0, 0.2, 1.0 and 1.5 the gate follows the
// curve until 0.2, holds until 1.0 and follows it again until 1.5. The configured delay comes
// before the timer starts, so it is not part of the curve.
engine::Task<> PistonMechanism::Stroke() {
    const float t1 = gateMovement.keys[1].time;
    const float t2 = gateMovement.keys[2].time;
    const float t3 = gateMovement.keys[3].time;
    float timer = 0.0f;
    co_await engine::WaitSeconds(Config::GameplayValues().piston.delay);
    if (auto* a = pistonAudio.Get()) a->Play();
    if (auto* i = impulser.Get()) i->Activated = true;
    while (timer < t1) {
        timer += engine::Time::FixedDeltaTime();
        PlaceGate(timer);
        if (auto* p = backward.Get()) p->Play();
        co_await engine::EndOfFrame();
    }
    // From here on contacts with the gate throw nothing, even while it is still held out.
    if (auto* i = impulser.Get()) i->Activated = false;
    // The hold only lets time pass: the gate is not placed, so curve values between keys 1 and 2
    // have no effect.
    while (timer < t2) {
        timer += engine::Time::FixedDeltaTime();
        co_await engine::EndOfFrame();
    }
    if (auto* a = pistonAudio.Get()) a->Play();
    while (timer < t3) {
        timer += engine::Time::FixedDeltaTime();
        PlaceGate(timer);
        if (auto* p = forward.Get()) p->Play();
        co_await engine::EndOfFrame();
    }
    // Cleared only after the last phase, so a car still waiting then sets off the next stroke,
    // delay included.
    stroking_ = false;
}

}  // namespace game
