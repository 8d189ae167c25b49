#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/Node.h"

namespace {

// Transform calls +X right, +Y up and +Z forward; what a camera shows must agree, or every scene
// (and the steering with it) appears mirror-imaged.
TEST(CameraTest, ScreenAxesAgreeWithTheTransformsRightUpAndForward) {
    engine::Engine::Reset();
    engine::Input::SetScreenSize({1280, 720});
    auto node = engine::Node::Create("cam");
    auto* cam = node->AddComponent<engine::Camera>();
    node->GetTransform().SetLocalEulerDegrees({0, 30, 0});
    node->GetTransform().SetPosition({3, 1, -2});
    const auto& t = node->GetTransform();
    const glm::vec3 ahead = t.Position() + t.Forward() * 10.0f;
    const glm::vec3 centre = cam->WorldToScreenPoint(ahead);
    const glm::vec3 right = cam->WorldToScreenPoint(ahead + t.Right());
    const glm::vec3 up = cam->WorldToScreenPoint(ahead + t.Up());
    EXPECT_NEAR(centre.x, 640.0f, 0.5f);
    EXPECT_NEAR(centre.y, 360.0f, 0.5f);
    EXPECT_NEAR(centre.z, 10.0f, 1e-3f);
    EXPECT_GT(right.x, centre.x + 10.0f);
    EXPECT_GT(up.y, centre.y + 10.0f);
    // A ray through a screen point goes back through the world point shown there.
    engine::Ray ray = cam->ScreenPointToRay(glm::vec2(right));
    glm::vec3 toPoint = glm::normalize(ahead + t.Right() - ray.origin);
    EXPECT_GT(glm::dot(ray.direction, toPoint), 0.9999f);
    engine::Engine::Reset();
}

}  // namespace
