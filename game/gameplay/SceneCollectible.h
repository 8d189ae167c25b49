#pragma once
// A coin lying in the playground. A car that drives through it collects it (see OnCollected), after
// which it stays collected for `rebornTime` seconds and then comes back. The scene wires what being
// collected looks like: `onCollected` and `onReburn`, and the template field "toggle" names a node below the
// coin that is hidden while it is collected; "sound" names one whose audio source plays when it is, and
// "burst" one whose particles burst out (the sparkle of a pick-up).

#include <cstdint>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class AudioSource;
class ParticleSystem;
}  // namespace engine

namespace game {

class CarOwner;

class SceneCollectible : public engine::Component {
  public:
    engine::Event<> onCollected;
    engine::Event<> onReburn;
    std::int32_t rebornTime = 60;
    bool collected = false;

    void OnTriggerEnter(engine::Collider& other) override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  protected:
    virtual void OnCollected(CarOwner& car) = 0;

  private:
    engine::Task<> Rebirth();
    engine::Handle<engine::Node> toggle_;
    engine::Handle<engine::AudioSource> sound_;
    engine::Handle<engine::ParticleSystem> burst_;
};

// Money, gold or keys: the local player collects `amount` of the currency and scores it in the
// collecting mission (1, 100 and 1000 points each). A remote car takes the coin away without credit.
class SceneCollectible_Resources : public SceneCollectible {
  public:
    enum class Type { Money = 0, Gold = 1, Jeton = 2 };
    Type type = Type::Money;
    std::uint16_t amount = 1;

    // The collecting points of one pick-up.
    static std::int32_t PointsFor(Type type, std::uint16_t amount);

    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  protected:
    void OnCollected(CarOwner& car) override;
};

}  // namespace game
