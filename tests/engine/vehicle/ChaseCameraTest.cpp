/*
 * Checks a camera that follows a car: its place in each view mode, its answer to orbit input, its
 * distance from solid things and its lag at different frame rates, along with the engine sound's
 * pitch and the punch effects on the view. SetUp builds the ground, a car and a camera aimed at
 * it; tests then set inputs and run frames of 1/60 s before reading the camera back. The orbit
 * input is static and outlives each world, so it is cleared around every test. Tests that compare
 * several runs call SetUp again, which replaces both car and camera.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CameraPunch.h"
#include "engine/vehicle/CarBuilder.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/CarEngineSound.h"
#include "engine/vehicle/ChaseCamera.h"

namespace {

using engine::ChaseCamera;
using engine::Node;

class ChaseCameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::Reset();
        ChaseCamera::OrbitInput::Active = false;
        ChaseCamera::OrbitInput::Delta = glm::vec2(0.0f);
        auto g = Node::Create("ground");
        auto* m = g->AddComponent<engine::MeshCollider>();
        m->vertices = {{-1000, 0, -1000}, {1000, 0, -1000}, {1000, 0, 1000}, {-1000, 0, 1000}};
        m->indices = {0, 2, 1, 0, 3, 2};
        car = engine::CarBuilder::Build("car", nullptr, {0, 0.3f, 0});
        auto camNode = Node::Create("camera");
        camNode->AddComponent<engine::Camera>();
        cam = camNode->AddComponent<ChaseCamera>();
        cam->SetTarget(&car->GetNode());
    }
    void TearDown() override {
        engine::Engine::Reset();
        ChaseCamera::OrbitInput::Active = false;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(1.0f / 60.0f);
    }
    // Neither pointer owns anything: both objects belong to the current world, so they are stale
    // after TearDown until the next SetUp.
    engine::CarController* car = nullptr;
    ChaseCamera* cam = nullptr;
};

TEST_F(ChaseCameraTest, FollowsBehindTheCarAndCyclesItsViewModes) {
    car->SetThrottle(1.0f);
    Frames(240);
    auto& ct = car->GetTransform();
    auto& t = cam->GetTransform();
    glm::vec3 toCam = t.Position() - ct.Position();
    // The dot product measures along the car's heading, so a value below -3 puts the camera more
    // than 3 m behind it, whichever way the car points.
    EXPECT_LT(glm::dot(toCam, ct.Forward()), -3.0f) << "behind";
    EXPECT_GT(toCam.y, 1.0f) << "above";
    EXPECT_GT(glm::dot(t.Forward(), ct.Forward()), 0.8f) << "looking the way the car goes";
    EXPECT_GT(cam->GetNode().GetComponent<engine::Camera>()->FieldOfViewDegrees(), 62.0f) << "wider at speed";

    std::vector<ChaseCamera::ViewMode> seen;
    for (int i = 0; i < 5; ++i) {
        cam->NextViewMode();
        seen.push_back(cam->Mode());
        Frames(1);
    }
    using M = ChaseCamera::ViewMode;
    // The camera starts in Chase, so five presses go through all four modes and one step into the
    // second round, which shows the wrap.
    EXPECT_EQ(seen, (std::vector<M>{M::FarChase, M::Hood, M::TopDown, M::Chase, M::FarChase}));
    cam->SetMode(M::Hood);
    Frames(1);
    EXPECT_LT(glm::length(t.Position() - ct.Position()), 2.0f) << "the bonnet view rides on the car";
    cam->SetMode(M::TopDown);
    Frames(1);
    EXPECT_GT(t.Position().y - ct.Position().y, 20.0f);
    // A forward vector this close to straight down is within about 26 degrees of vertical.
    EXPECT_LT(t.Forward().y, -0.9f);
}

TEST_F(ChaseCameraTest, OrbitInputSwingsTheViewAndItEasesBackAfterward) {
    Frames(10);
    ChaseCamera::OrbitInput::Active = true;
    ChaseCamera::OrbitInput::Delta = {0.5f, 0.2f};
    Frames(1);
    EXPECT_FLOAT_EQ(cam->HorizontalOrbitDeg(), 0.5f * cam->horizontalOrbitSpeed);
    // The vertical angle takes the opposite sign to the input, unlike the horizontal one.
    EXPECT_FLOAT_EQ(cam->VerticalOrbitDeg(), -0.2f * cam->verticalOrbitSpeed);
    // The finger rests: the view stays where the drag left it.
    Frames(10);
    EXPECT_FLOAT_EQ(cam->HorizontalOrbitDeg(), 0.5f * cam->horizontalOrbitSpeed)
        << "turned on by a resting finger";
    ChaseCamera::OrbitInput::Delta = {0.5f, 0.0f};
    Frames(1);
    EXPECT_FLOAT_EQ(cam->HorizontalOrbitDeg(), 1.0f * cam->horizontalOrbitSpeed);
    ChaseCamera::OrbitInput::Active = false;
    // Letting go does not start the return at once: one second later the angle is unchanged, and
    // only the five seconds after that bring it under a degree.
    Frames(60);
    EXPECT_FLOAT_EQ(cam->HorizontalOrbitDeg(), 1.0f * cam->horizontalOrbitSpeed) << "held during the pause";
    Frames(300);
    EXPECT_LT(std::abs(cam->HorizontalOrbitDeg()), 1.0f);
}

namespace {
// How far `p` is outside the box collider (0 inside it).
float OutsideBox(const engine::BoxCollider& box, const glm::vec3& p) {
    const auto& t = box.GetTransform();
    // The point is taken into the box's own axes by undoing position, then rotation, then the
    // collider's centre. Scale is not applied, so the box's size must already be in world units.
    const glm::vec3 local = glm::inverse(t.Rotation()) * (p - t.Position()) - box.Center();
    // Each axis counts only what lies beyond the half size: with a width of 2, a local x of 3 is 2
    // outside and a local x of 0.5 counts as 0. Past an edge the axes combine, so 3 and 4 give a
    // distance of 5.
    const glm::vec3 over = glm::max(glm::abs(local) - box.size * 0.5f, glm::vec3(0.0f));
    return glm::length(over);
}
}  // namespace

TEST_F(ChaseCameraTest, NeverInsideAWallACarOrTheGround) {
    // The car backs up to each obstacle; the camera, swung round by the case's orbit, must keep a
    // near plane's width from everything solid, the followed car included.
    struct Case {
        const char* name;
        glm::vec3 wallCentre, wallSize;  // zero size: no wall
        glm::vec3 otherCar;              // y < 0: no other car
        glm::vec2 orbitInches;
        float keepsAtLeast = 0.0f;  // metres from the car it still keeps (over a low obstacle)
    } cases[] = {
        {"low wall right behind", {0, 1.1f, -3.4f}, {30, 2.2f, 1}, {0, -1, 0}, {0, 0}, 5.0f},
        {"wall right behind", {0, 2, -3.4f}, {30, 4, 1}, {0, -1, 0}, {0, 0}},
        {"car parked behind", {}, {}, {0, 0.3f, -5.0f}, {0, 0}, 5.0f},
        {"car parked behind, view low", {}, {}, {0, 0.3f, -5.0f}, {0, 0.6f}},
        {"car beside, view swung to it", {}, {}, {-2.6f, 0.3f, 0}, {-1.0f, 0}},
        {"wall behind, view low", {0, 2, -3.4f}, {30, 4, 1}, {0, -1, 0}, {0, 0.6f}},
        {"open ground, view low", {}, {}, {0, -1, 0}, {0, 0.6f}},
    };
    for (const auto& c : cases) {
        SetUp();
        std::vector<engine::BoxCollider*> solid;
        // Triggers have no solid surface, so the camera may pass through them and they are left
        // out of the distance check.
        for (auto* box : car->GetNode().GetComponentsInChildren<engine::BoxCollider>())
            if (!box->IsTrigger()) solid.push_back(box);
        if (c.wallSize.x > 0) {
            auto wall = Node::Create("wall");
            wall->GetTransform().SetPosition(c.wallCentre);
            auto* box = wall->AddComponent<engine::BoxCollider>();
            box->size = c.wallSize;
            solid.push_back(box);
        }
        if (c.otherCar.y >= 0) {
            auto* other = engine::CarBuilder::Build("other", nullptr, c.otherCar);
            for (auto* box : other->GetNode().GetComponentsInChildren<engine::BoxCollider>())
                if (!box->IsTrigger()) solid.push_back(box);
        }
        Frames(30);
        ChaseCamera::OrbitInput::Active = true;
        ChaseCamera::OrbitInput::Delta = c.orbitInches;
        Frames(1);
        // The swing is given for one frame, but Active stays set, so the view holds its new angle
        // during the next second and does not ease back before it is measured.
        ChaseCamera::OrbitInput::Delta = glm::vec2(0.0f);
        Frames(60);
        const glm::vec3 at = cam->GetTransform().Position();
        float nearest = 1e9f;
        for (auto* box : solid) nearest = std::min(nearest, OutsideBox(*box, at));
        EXPECT_GE(nearest, 0.3f) << c.name << ": camera at " << at.x << " " << at.y << " " << at.z;
        EXPECT_GE(at.y, 0.3f) << c.name << ": under the ground";
        // Nothing between the camera and the car, and it looks at it.
        const glm::vec3 focus = car->GetTransform().Position() + glm::vec3(0, 1, 0);
        engine::RaycastOptions past;
        // The ray ends inside the followed car, so that car's own body has to be ignored or it
        // would always count as blocking the view.
        past.ignoreBody = car->Body();
        engine::RaycastHit hit;
        EXPECT_FALSE(engine::Physics::Raycast(at, focus - at, glm::length(focus - at), hit, past))
            << c.name << ": the view is blocked";
        const glm::vec3 toCar = glm::normalize(focus - at);
        // For cases that set no distance this limit is zero and always holds; the others must keep
        // 5 m, which rules out simply moving in close to the car.
        EXPECT_GE(glm::length(focus - at), c.keepsAtLeast) << c.name << ": closed in instead of rising";
        EXPECT_GT(glm::dot(cam->GetTransform().Forward(), toCar), 0.9f)
            << c.name << " at " << at.x << " " << at.y << " " << at.z;
        TearDown();
    }
    // The last case tore its world down, so a new one is built for the fixture's own TearDown.
    SetUp();
}

TEST_F(ChaseCameraTest, FollowDistanceDoesNotDependOnTheFrameRate) {
    // A target moving steadily at 30 m/s, followed for 4 s at 30 and at 144 frames a second.
    auto hangsBack = [this](float fps) {
        SetUp();
        auto target = Node::Create("target");
        cam->SetTarget(target.get());
        const float dt = 1.0f / fps;
        glm::vec3 at(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < static_cast<int>(4.0f * fps); ++i) {
            // The target moves 1 m a frame at 30 fps and about 0.21 m at 144. A camera closing a
            // fixed 10% of the gap per frame would settle 9 m behind in the first case and about
            // 1.9 m in the second, so its easing has to depend on dt.
            at.z += 30.0f * dt;
            target->GetTransform().SetPosition(at);
            engine::Engine::Step(dt);
        }
        // The distance is read before TearDown, which takes the camera away.
        const float back = at.z - cam->GetTransform().Position().z;
        TearDown();
        return back;
    };
    const float slow = hangsBack(30.0f), fast = hangsBack(144.0f);
    EXPECT_GT(slow, 6.0f) << "behind the target";
    EXPECT_NEAR(slow, fast, 0.05f) << "at 30 fps " << slow << " m, at 144 fps " << fast << " m";
    SetUp();
    // A spawn elsewhere is followed at once, not swept to across the map.
    Frames(30);
    car->Transport({200, 0.5f, 300}, glm::quat(1, 0, 0, 0));
    // The car lands about 360 m away. Two frames last 0.033 s, enough for the physics step that
    // carries out the move, but far too short for a gradual follow.
    Frames(2);
    EXPECT_LT(glm::length(cam->GetTransform().Position() - car->GetTransform().Position()), 12.0f);
}

TEST_F(ChaseCameraTest, EngineSoundPitchFollowsTheRpm) {
    EXPECT_FLOAT_EQ(engine::CarEngineSound::PitchFor(900, 3000), 0.3f);
    EXPECT_FLOAT_EQ(engine::CarEngineSound::PitchFor(6000, 3000), 2.0f);
    // The pitch is the ratio of the two speeds, as in 900 / 3000 = 0.3, up to a ceiling: 20000 /
    // 3000 would be about 6.7 and is held at 4.
    EXPECT_FLOAT_EQ(engine::CarEngineSound::PitchFor(20000, 3000), 4.0f);
    auto* sound = car->GetNode().AddComponent<engine::CarEngineSound>();
    sound->engineClip = engine::AudioClip::Tone(110.0f, 1.0f);
    Frames(30);
    auto* src = sound->EngineSource();
    ASSERT_NE(src, nullptr);
    EXPECT_TRUE(src->IsPlaying());
    float idle = src->Pitch();
    car->SetThrottle(1.0f);
    Frames(90);
    EXPECT_GT(car->EngineRpm(), 3000.0f);
    EXPECT_GT(src->Pitch(), idle + 0.3f);
}

TEST_F(ChaseCameraTest, APunchShakesOnACrashWidensForNitroAndSlowsTimeForALookThenLeavesTheViewAsItWas) {
    auto* punch = cam->GetNode().AddComponent<engine::CameraPunch>();
    ASSERT_EQ(engine::CameraPunch::Current(), punch);
    auto* lens = cam->GetNode().GetComponent<engine::Camera>();
    car->SetThrottle(0.3f);
    Frames(120);
    // A hard crash: the view strays off the car, then settles back on it.
    auto& t = cam->GetTransform();
    // The field of view is taken while the car is already driving, so the nitro check further down
    // compares against a moving car and not a parked one.
    const float calmFov = lens->FieldOfViewDegrees();
    engine::Collision crash;
    crash.impulse = glm::vec3(0.0f, 0.0f, 20000.0f);  // a hard hit: 1 MN over the step
    // The crash is raised by hand, so the car itself is not knocked about and the view's movement
    // comes from the punch.
    car->OnCrash.Invoke(crash);
    EXPECT_GT(punch->ShakeAmount(), 0.7f);
    float strayed = 0.0f;
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        const glm::vec3 toCar = car->GetTransform().Position() - t.Position();
        // The cross product of two unit vectors has the sine of the angle between them as its
        // length. The largest value over 20 frames is kept, since a shake can swing through the
        // centre on any one of them.
        strayed = std::max(strayed, glm::length(glm::cross(glm::normalize(toCar), t.Forward())));
    }
    EXPECT_GT(strayed, 0.01f) << "the view shakes off the car";
    Frames(120);
    EXPECT_EQ(punch->ShakeAmount(), 0.0f);
    const glm::vec3 toCar = glm::normalize(car->GetTransform().Position() - t.Position());
    // The limit is looser than for the shake, about 11.5 degrees, because the undisturbed view
    // need not point exactly at the car's origin.
    EXPECT_LT(glm::length(glm::cross(toCar, t.Forward())), 0.2f) << "and settles back on it";

    // Nitro burning: a wider view while it lasts.
    engine::VehicleTuning tuning = car->Tuning();
    // Only the nitro switch changes in this copy, so the car otherwise drives as before.
    tuning.useNitros = true;
    car->ApplyTuning(tuning);
    car->SetBoost(1.0f);
    Frames(60);
    ASSERT_TRUE(car->NitroActive());
    EXPECT_GT(lens->FieldOfViewDegrees(), calmFov + 8.0f);
    car->SetBoost(0.0f);
    Frames(120);
    EXPECT_LT(punch->ExtraFieldOfView(), 0.5f);

    // The slow look: game time crawls for its real seconds, then runs again.
    punch->SlowLook(0.5f, 0.25f);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.25f);
    // Fifteen frames are 0.25 s of the 0.5 s asked for, and the next thirty bring it to 0.75 s.
    // Counted in slowed game time that would be only about 0.19 s and the look would still be on,
    // so the length must run on real time.
    Frames(15);
    EXPECT_TRUE(punch->InSlowLook());
    Frames(30);
    EXPECT_FALSE(punch->InSlowLook());
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
    // Taken away mid-look, it leaves time running.
    punch->SlowLook(5.0f, 0.25f);
    // Five seconds of slow time were asked for, so only the removal can bring the scale back to 1
    // within the next frame.
    engine::Destroy(punch);
    Frames(1);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_EQ(engine::CameraPunch::Current(), nullptr);
}

}  // namespace
