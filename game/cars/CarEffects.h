#pragma once
// What a car throws off as it is driven: skid marks where a tyre slides on the road, tyre smoke there
// and dust on dirt and grass, sparks where it hits something hard, and a flame at the exhaust while
// nitro burns (with the exhaust-flame option also on upshifts and at high revs off the throttle).
// Every emitter is made once when the car starts; their output is thinned by the quality level's
// effect detail like every particle. Nothing of it runs headless (the bot host and tests drive cars
// nobody sees).

#include <array>
#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
struct Collision;
class CarController;
class ParticleSystem;
class RigidBody;
class VehicleWheel;
}  // namespace engine

namespace game {

class SkidMarks;

class CarEffects : public engine::Component {
  public:
    // Particles a second from one wheel sliding this hard (0-1) at this speed; dust comes off loose
    // ground at speed even without a slide.
    static float SmokeRate(float slide, float speedKmh, bool looseGround);
    // Sparks for a hit that changed the car's speed by `deltaV` m/s (0 below a scrape).
    static int SparkCount(float deltaV);

    void OnStart() override;
    void OnUpdate() override;

    // How one kind of emitter looks and moves.
    struct Look {
        int most;  // particles alive at once
        float rate, lifetime, speed, spread, startSize, endSize;
        glm::vec4 startColor, endColor;
        float lift;  // vertical acceleration, m/s2 (up is positive)
        bool additive;
    };

  private:
    engine::ParticleSystem* MakeEmitter(const char* name, const Look& look);
    // Sparks at a hit the controller counted as a crash (it leaves out the ball and light touches).
    void OnCrash(const engine::Collision& collision);
    void UpdateWheel(std::size_t i, engine::VehicleWheel& wheel, float speedKmh);
    // The skid marks of the cars beside this one.
    SkidMarks* Marks();
    engine::Handle<engine::CarController> car_;
    engine::Handle<engine::RigidBody> body_;
    std::array<engine::Handle<engine::ParticleSystem>, 4> smoke_;
    engine::Handle<engine::ParticleSystem> sparks_;
    engine::Handle<engine::ParticleSystem> flame_;
    engine::Handle<SkidMarks> marks_;
    float rearZ_ = -2.0f;
    float exhaustY_ = 0.35f;
};

}  // namespace game
