#pragma once
// A body panel that crashes wear down: bumpers, hood, trunk and doors. Hits close to the panel's origin
// (within 2 m) and lined up with its sliding direction take strength off; at `loosePoint` the panel
// hangs loose on a hinge of its type (bumpers swing about their long axis, hood and trunk flap, doors
// swing open up to 90 degrees), at `detachPoint` it falls off, leaves the car and lies about for 600 s.
// The car controller reports its crashes (collisions at or above its minimum collision force).

#include <glm/glm.hpp>

#include "engine/physics/Collision.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class ConfigurableJoint;
class RigidBody;
}  // namespace engine

namespace game {

class ICarDetachable {
  public:
    virtual ~ICarDetachable() = default;
    virtual void OnCollision(const engine::Collision& collision) = 0;
};

class CarDetachable : public engine::Component, public ICarDetachable {
  public:
    enum class Type {
        FrontBumper = 0,
        RearBumper = 1,
        Hood = 2,
        Trunk = 3,
        FrontLeftDoor = 4,
        FrontRightDoor = 5,
        RearLeftDoor = 6,
        RearRightDoor = 7
    };
    static constexpr float FallenLifetimeSeconds = 600.0f;

    Type type = Type::Hood;
    engine::Handle<engine::RigidBody> rigid;
    engine::Handle<engine::ConfigurableJoint> joint;
    float strength = 100.0f;
    int loosePoint = 60;
    int detachPoint = 0;
    bool loosed = false;
    bool broken = false;

    // The strength a hit takes off: relative velocity v, the panel's up axis u, the first contact's
    // normal n and the contact points in the panel's local space.
    static float Wear(const glm::vec3& v, const glm::vec3& u, const glm::vec3& n,
                      const glm::vec3& localPoint);

    void OnCollision(const engine::Collision& collision) override;
    // Loosens or breaks the panel by its strength.
    void DamageParts();

    void OnCreate() override;
    void OnStart() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    void LoosePart();
    void BreakOff();
};

}  // namespace game
