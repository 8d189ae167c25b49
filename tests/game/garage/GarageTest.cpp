// The garage showroom headless: its viewpoints and camera blend, the orbit's touch rules, the car on
// the stand, the parking slots and the performance bars.
#include "tests/game/menus/MenuTestRig.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/garage/GarageCamera.h"
#include "game/garage/GarageCameraOrbit.h"
#include "game/garage/GarageProgressBar.h"
#include "game/garage/UiGarageCamera.h"

namespace game::test {
namespace {

// Walks the garage's viewpoint handles and returns the first whose object is really a
// GarageCameraOrbit. The result is null when none is, so each caller asserts it before use.
GarageCameraOrbit* Orbit() {
    for (auto& h : Garage::instance->cameras)
        if (auto* o = dynamic_cast<GarageCameraOrbit*>(h.Get())) return o;
    return nullptr;
}

TEST_F(MenuTest, ViewpointsSwitchByNameAndTheCameraBlendsTowardsThem) {
    engine::Camera* camera = Garage::instance->garageCamera.Get();
    ASSERT_NE(camera, nullptr);
    for (const char* name : {"MainMenu", "BodyColor", "BodyVinyl", "GlassColor", "Wheels", "Orbit"}) {
        SCOPED_TRACE(name);
        Garage::SetCamera(name);
        EXPECT_EQ(Garage::CameraName(), name);
    }
    Garage::SetCamera("Wheels");
    const glm::vec3 target = Garage::cam->GetNode().GetTransform().Position();
    // The blend is judged by the distance still left to the viewpoint: after 0.1 s more than a
    // fifth of it must be gone, and after 3 more seconds less than 0.3 units may remain.
    const float before = glm::distance(camera->GetNode().GetTransform().Position(), target);
    Run(0.1);
    const float after = glm::distance(camera->GetNode().GetTransform().Position(), target);
    EXPECT_LT(after, before * 0.8f);
    Run(3.0);
    EXPECT_LT(glm::distance(camera->GetNode().GetTransform().Position(), target), 0.3f);

    // An unknown name leaves no viewpoint active; the camera stays where it is.
    Garage::SetCamera("NoSuchView");
    EXPECT_EQ(Garage::CameraName(), "");
    const glm::vec3 parked = camera->GetNode().GetTransform().Position();
    Run(0.5);
    // Compared exactly, without a tolerance: with no viewpoint active the camera may not drift at
    // all.
    EXPECT_EQ(camera->GetNode().GetTransform().Position(), parked);
}

TEST_F(MenuTest, OrbitStartsWhereTheCameraIsAndKeepsItsLimits) {
    GarageCameraOrbit* orbit = Orbit();
    ASSERT_NE(orbit, nullptr);
    // Set before the orbit is selected, because its starting radius is expected to be the camera's
    // distance from this point.
    GarageCameraOrbit::Target() = glm::vec3(0.0f, 0.7f, 0.0f);
    Garage::SetCamera("Orbit");
    const glm::vec3 p = engine::Camera::Main()->GetNode().GetTransform().Position();
    EXPECT_NEAR(orbit->destSpherical.x, glm::distance(p, GarageCameraOrbit::Target()), 1e-3f);
    // Selecting the active viewpoint again does not restart it.
    orbit->destSpherical.x = 9.0f;
    Garage::SetCamera("Orbit");
    EXPECT_EQ(orbit->destSpherical.x, 9.0f);

    // Spreading two fingers by 160 pixels at 160 dpi comes 2 units closer, never below 5.
    UiGarageCamera::Active = true;
    // The fingers land 100 pixels apart and get a frame of their own before one moves. The move
    // makes the gap 260 pixels, so the radius goes from 9 to 7.
    engine::Input::SetTouch({0, {500, 300}, {0, 0}, engine::TouchPhase::Began});
    engine::Input::SetTouch({1, {600, 300}, {0, 0}, engine::TouchPhase::Began});
    Run(1.0 / 60);
    engine::Input::SetTouch({1, {760, 300}, {160, 0}, engine::TouchPhase::Moved});
    Run(1.0 / 60);
    EXPECT_NEAR(orbit->destSpherical.x, 7.0f, 1e-3f);
    // Seven more spreads of 160 pixels, at x = 920 to 1880. The first already brings 7 down to 5;
    // without the limit the rest would carry the radius to -7.
    for (float x = 920; x < 2000; x += 160) {
        engine::Input::SetTouch({1, {x, 300}, {160, 0}, engine::TouchPhase::Moved});
        Run(1.0 / 60);
    }
    EXPECT_EQ(orbit->destSpherical.x, 5.0f);
    // The two touches must be gone before the mouse drag, or the pinch would still be in play.
    engine::Input::Reset();
    engine::Input::SetScreenSize({1280, 720});

    // Dragging far up and down: the polar angle stays within 0.2..1.57.
    engine::Input::SetMouseButton(0, true);
    // The limit is checked after every frame, not just at the end, so an overshoot that is
    // corrected later fails too. The slack of 1e-5 only covers float rounding.
    for (int i = 0; i < 60; ++i) {
        engine::Input::SetMousePosition({640, 360 + i * 40.0f});
        Run(1.0 / 60);
        EXPECT_LE(orbit->destSpherical.y, 1.57f + 1e-5f);
    }
    for (int i = 0; i < 120; ++i) {
        // Carries on from the last position, 2720, with one more step to 2760 and then goes down
        // to -2000, so the pointer never jumps between the two drags.
        engine::Input::SetMousePosition({640, 2760 - i * 40.0f});
        Run(1.0 / 60);
        EXPECT_GE(orbit->destSpherical.y, 0.2f - 1e-5f);
    }
    engine::Input::SetMouseButton(0, false);
    UiGarageCamera::Active = false;

    // Radius 2, polar angle a quarter turn from straight up, azimuth 0: the height is 2 * cos(90°)
    // = 0 and the whole radius lies along x.
    const glm::vec3 offset = GarageCameraOrbit::ComputePosition({2.0f, 3.14159265f / 2, 0.0f});
    EXPECT_NEAR(offset.x, 2.0f, 1e-4f);
    EXPECT_NEAR(offset.y, 0.0f, 1e-4f);
}

TEST_F(MenuTest, TheOrbitTurnsByTheDragAloneAndStopsWhenTheFingerRests) {
    GarageCameraOrbit* orbit = Orbit();
    ASSERT_NE(orbit, nullptr);
    Garage::SetCamera("Orbit");
    engine::Camera* camera = Garage::instance->garageCamera.Get();
    Run(3.0);  // the camera has blended to the orbit
    // The same 80-pixel drag, made in one frame at 30 and at 144 frames a second, then the finger
    // rests on the screen for a second.
    float turned[2] = {};
    const float rates[2] = {30.0f, 144.0f};
    for (int k = 0; k < 2; ++k) {
        const float dt = 1.0f / rates[k];
        UiGarageCamera::Active = true;
        engine::Input::SetTouch({0, {500, 300}, {0, 0}, engine::TouchPhase::Began});
        // Total time and step are both dt, so this runs a single frame. The angle is read after
        // it, which leaves only the moving frame in the measured turn.
        engine::Engine::Advance(dt, dt);
        const float before = orbit->destSpherical.z;
        engine::Input::SetTouch({0, {580, 300}, {80, 0}, engine::TouchPhase::Moved});
        engine::Engine::Advance(dt, dt);
        turned[k] = orbit->destSpherical.z - before;
        // The last touch set still carries its 80-pixel delta. Applied again on each frame, it
        // would turn the orbit 45 more times here at 30 fps. The 1.5 s also let the camera catch
        // up before its position is taken.
        engine::Engine::Advance(1.5, dt);
        const glm::vec3 settled = camera->GetNode().GetTransform().Position();
        engine::Engine::Advance(1.0, dt);
        EXPECT_EQ(orbit->destSpherical.z, before + turned[k]) << rates[k] << " fps: turned on while resting";
        EXPECT_LT(glm::distance(camera->GetNode().GetTransform().Position(), settled), 1e-3f) << rates[k];
        // The finger is lifted, and a frame sees it, before the next rate starts with a new touch.
        engine::Input::SetTouch({0, {580, 300}, {0, 0}, engine::TouchPhase::Ended});
        engine::Engine::Advance(dt, dt);
        UiGarageCamera::Active = false;
    }
    // Without this, two drags that did nothing would pass the comparison below.
    EXPECT_NE(turned[0], 0.0f);
    EXPECT_NEAR(turned[0], turned[1], 1e-5f) << "the same drag turns the same at any frame rate";
}

TEST_F(MenuTest, TheStandRebuildsOnlyForAnotherCarAndEveryOtherCarHasAPlaceOfItsOwn) {
    ASSERT_EQ(builtIds, std::vector<int>{0});
    int raised = 0;
    auto token = Garage::OnSelectCar().Add([&](CarModelPtr) { ++raised; });
    // The car already on the stand is chosen again: neither a build nor an event may follow.
    Garage::SelectCar(Profile::Car::Current());
    Run(0.5);
    EXPECT_EQ(builtIds.size(), 1u);
    EXPECT_EQ(raised, 0);
    Garage::SelectCar(Factory::Cars::CreatBaseModel(2));
    Run(0.05);
    EXPECT_EQ(builtIds.size(), 1u);  // built 0.1 s later
    Run(0.1);
    EXPECT_EQ(builtIds, (std::vector<int>{0, 2}));
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(Garage::LocalCar()->GetNode().Name(), "Car_2");
    // The listener holds a reference to a local counter, so it must be gone before the test
    // returns.
    Garage::OnSelectCar().Remove(token);

    // A full room: every other car on a place of its own, never the stand; a car already parked as
    // its model stays; one more than the places is not shown anywhere.
    const std::size_t places = Garage::instance->otherCarParents.size();
    ASSERT_GE(places, 15u);
    std::vector<std::shared_ptr<Player>> others;
    // The bound is inclusive to get one car too many: 15 places would get 16 cars. The model ids
    // run 1, 2, 3 and repeat.
    for (std::size_t i = 0; i <= places; ++i) {
        auto p = std::make_shared<Player>();
        p->carModel = Factory::Cars::CreatBaseModel(static_cast<int>(i % 3) + 1);
        Garage::instance->CreateOtherCar(*p);
        others.push_back(p);
    }
    const std::size_t builds = builtIds.size();
    Garage::instance->CreateOtherCar(*others[0]);
    EXPECT_EQ(builtIds.size(), builds);
    Run(0.1);
    for (auto& place : Garage::instance->otherCarParents) EXPECT_EQ(place->ChildCount(), 1u);
    EXPECT_EQ(Garage::instance->carParent->ChildCount(), 1u);
    // The assembly's cars are looked up by player pointer; the last player came when every place
    // was taken and must have no entry.
    EXPECT_EQ(assembly_->cars.count(others.back().get()), 0u);
}

TEST_F(MenuTest, ProgressBarsShowTheirShareOfTheMaximum) {
    auto node = engine::Node::Create("Bar");
    auto* rect = node->AddComponent<engine::RectTransform>();
    auto fill = engine::Node::Create("Fill");
    fill->SetParent(node.get(), false);
    auto* fillRect = fill->AddComponent<engine::RectTransform>();
    // This full width has to be there before the first Set, since the bar scales its fill from it.
    fillRect->SetSizeDelta({200, 10});
    auto* label = node->AddComponent<engine::Text>();
    auto* bar = node->AddComponent<GarageProgressBar>();
    bar->bar = engine::HandleOf(fillRect);
    bar->text = engine::HandleOf(label);
    (void)rect;
    // With a full width of 200, 150 of 300 gives 100. A value above the maximum stops at 200, and
    // a maximum of 0 gives an empty bar instead of a division by zero.
    struct Case {
        int value, max;
        float width;
    } cases[] = {{150, 300, 100}, {300, 300, 200}, {450, 300, 200}, {0, 300, 0}, {50, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + "/" + std::to_string(c.max));
        bar->Set(c.value, c.max);
        EXPECT_FLOAT_EQ(fillRect->SizeDelta().x, c.width);
    }
    // The last cases left the fill at width 0, yet the remembered full width must still be 200, or
    // the bar could not grow again.
    EXPECT_FLOAT_EQ(bar->initwidth, 200.0f);
    // Unrounded, the share would give a width of about 99.8, and cut down to 149 of 299 about
    // 99.7, so exactly 100 shows that both numbers are rounded first.
    bar->SetFloat(149.5f, 299.5f);  // halves go to the even neighbour: 150 of 300
    EXPECT_FLOAT_EQ(fillRect->SizeDelta().x, 100.0f);
}

}  // namespace
}  // namespace game::test
