// Bodies drawn between fixed steps: a falling box (and a child mesh node under it) is drawn the frame's
// share of the way between its last two step poses, while the scene keeps the physics pose; a body
// placed by code, a teleport and switching interpolation off all draw the true pose.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/PoseInterpolation.h"
#include "engine/scene/Node.h"

namespace {

glm::vec3 DrawnAt(const engine::Node& n) {
    return glm::vec3(engine::PoseInterpolation::DrawMatrix(n)[3]);
}

}  // namespace

TEST(PoseInterpolation, DrawsBodiesBetweenTheirLastTwoStepPoses) {
    engine::Engine::Reset();
    engine::PoseInterpolation::Clear();
    engine::PoseInterpolation::SetEnabled(true);
    auto box = engine::Node::Create("Box");
    box->AddComponent<engine::BoxCollider>();
    box->AddComponent<engine::RigidBody>()->SetSleepingAllowed(false);
    box->GetTransform().SetPosition({0, 100, 0});
    auto wheel = engine::Node::Create("Wheel", box.get());
    wheel->GetTransform().SetLocalPosition({1, 0, 0});

    // 60 Hz frames over 50 Hz steps: after a while the frame sits part way into the next step.
    float previousY = 0.0f, lastY = 0.0f;
    int checked = 0;
    for (int frame = 0; frame < 40; ++frame) {
        const long long before = engine::Physics::StepCount();
        engine::Engine::Step(1.0f / 60.0f);
        const float y = box->GetTransform().Position().y;
        if (engine::Physics::StepCount() != before) {
            previousY = lastY;
            lastY = y;
        }
        if (frame < 5 || engine::Physics::StepCount() == before) continue;
        const float a = engine::Engine::FixedStepFraction();
        SCOPED_TRACE(frame);
        EXPECT_NEAR(DrawnAt(*box).y, previousY + (lastY - previousY) * a, 1e-3f);
        EXPECT_NEAR(DrawnAt(*wheel).y, DrawnAt(*box).y, 1e-3f) << "children follow their body";
        EXPECT_NEAR(DrawnAt(*wheel).x, 1.0f, 1e-3f);
        EXPECT_FLOAT_EQ(box->GetTransform().Position().y, lastY) << "the scene keeps the physics pose";
        if (a > 0.05f && a < 0.95f) ++checked;
    }
    EXPECT_GT(checked, 5);

    // Off: the step pose.
    engine::PoseInterpolation::SetEnabled(false);
    EXPECT_EQ(DrawnAt(*box), box->GetTransform().Position());
    engine::PoseInterpolation::SetEnabled(true);

    // Placed by code after the step: drawn where it now is.
    box->GetTransform().SetPosition({3, 50, 0});
    EXPECT_EQ(DrawnAt(*box), box->GetTransform().Position());
    // A teleport seen by the next steps is not smeared across the jump.
    engine::Engine::Step(1.0f / 50.0f);
    EXPECT_NEAR(DrawnAt(*box).y, box->GetTransform().Position().y, 1e-3f);
    engine::Engine::Reset();
    engine::PoseInterpolation::Clear();
}
