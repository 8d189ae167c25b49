/*
 * Moves three kinds of obstacle by code. The hammer and the goalkeeper compute their pose from
 * absolute game time, so they gather no error and can be asked for their pose at another moment.
 * The rotating body instead adds a small turn to its present rotation on each fixed step. The last
 * two move through their rigid body when they have one, and otherwise through the transform.
 */
#include "game/gameplay/MovingObstacles.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"

namespace game {

DORVEK_COMPONENT(Hammer);
DORVEK_COMPONENT(GoalKeeper);
DORVEK_COMPONENT(AutoRotateRigid);

namespace {
// An absent key is no error and gives the default curve. A curve that fails to parse is logged
// under the owner's name, and loading goes on.
ResponseCurve ReadCurve(const engine::Json& f, const char* key, const std::string& owner) {
    ResponseCurve curve;
    if (!f.contains(key)) return curve;
    try {
        curve = f[key].get<ResponseCurve>();
        curve.Normalize();
    } catch (const std::exception& e) {
        engine::Log::Error("[Playground] " + owner + ": bad " + key + ": " + e.what());
    }
    return curve;
}
}  // namespace

void Hammer::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    speed = f.value("speed", speed);
    radius = f.value("radius", radius);
    offset = f.value("offset", offset);
}

glm::vec3 Hammer::AnglesAt(double seconds) const {
    // With radius 10, speed 1 and offset 0 the swing is 0 degrees at 0 s and peaks at 10 degrees
    // after about 1.57 s. Doubles keep the motion smooth when the game time grows large.
    const double swing =
        static_cast<double>(radius) * std::sin(static_cast<double>(offset) + seconds * speed);
    return glm::vec3(static_cast<float>(swing), 90.0f, 0.0f);
}

void Hammer::OnUpdate() {
    GetTransform().SetLocalEulerDegrees(AnglesAt(engine::Time::GameTime()));
}

void GoalKeeper::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    speed = f.value("speed", speed);
    path = ReadCurve(f, "path", Name());
}

void GoalKeeper::OnStart() {
    rigid = engine::HandleOf(GetNode().GetComponent<engine::RigidBody>());
}

glm::vec3 GoalKeeper::PositionAt(double seconds) const {
    // The path repeats: time runs round the curve's span, so the keeper never stops at one post.
    double t = seconds * speed;
    if (path.keys.size() > 1) {
        const double start = path.keys.front().time, span = path.keys.back().time - start;
        // For keys from 1 to 5 the span is 4: t = 10 becomes 1 + 1 = 2. At t = 0 the remainder is
        // -1, so one span is added and t becomes 4. A zero span is excluded because it cannot
        // divide.
        if (span > 0.0) t = start + std::fmod(t - start, span) + (t < start ? span : 0.0);
    }
    const float x = path.Evaluate(static_cast<float>(t));
    engine::Node* parent = GetNode().Parent();
    const glm::vec3 local(x, 0.0f, 0.0f);
    // The w of 1 applies the parent's translation too, so the path follows the goal wherever it is
    // placed or turned.
    return parent ? glm::vec3(parent->GetTransform().LocalToWorld() * glm::vec4(local, 1.0f)) : local;
}

void GoalKeeper::OnFixedUpdate() {
    const glm::vec3 world = PositionAt(engine::Time::GameTime());
    if (auto* body = rigid.Get())
        body->MovePosition(world);
    else
        GetTransform().SetPosition(world);
}

void AutoRotateRigid::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    if (f.contains("speed")) speed = engine::JsonVec3(f["speed"]);
}

void AutoRotateRigid::OnStart() {
    rigid = engine::HandleOf(GetNode().GetComponent<engine::RigidBody>());
}

void AutoRotateRigid::OnFixedUpdate() {
    // At 90 degrees per second and a step of 0.02 s this is a turn of 1.8 degrees.
    const glm::quat step = glm::quat(glm::radians(speed * engine::Time::FixedDeltaTime()));
    // Multiplying on the right turns the body about its own axes, not the world's.
    const glm::quat next = GetTransform().Rotation() * step;
    if (auto* body = rigid.Get())
        body->MoveRotation(next);
    else
        GetTransform().SetRotation(next);
}

}  // namespace game
