/*
 * Checks the drive test and the track and car it depends on. One test runs the whole drive and
 * judges its figures, one casts rays down onto the track to compare its surfaces with the numbers
 * it reports, and one builds the car from its template and drives it on the same track. Each
 * resets the engine at both ends, so no bodies carry over between tests.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Node.h"
#include "game/cars/DriveTest.h"
#include "game/records/CarsConfig.h"

namespace {

TEST(DriveTestTest, AFullyUpgradedCarDrivesThePlausibleFigures) {
    engine::Engine::Reset();
    game::CarsConfig::ResetForTests();
    // What `dorvek --headless --drive-test` runs: it prints the figures and fails on implausible ones.
    EXPECT_EQ(game::RunDriveTest(), 0);
    EXPECT_EQ(engine::Physics::BodyCount(), 0) << "the track and the car are gone afterwards";
    // A car without upgrades is slower but still plausible.
    game::DriveTestFigures f = game::DriveTest::Run(0, game::CarUpgrades{});
    // Plausible writes its reason here, and the figures are joined as text, so a failure shows
    // both.
    std::string why;
    std::string lines;
    for (const std::string& l : f.Lines()) lines += l + "\n";
    EXPECT_TRUE(f.Plausible(&why)) << why << "\n" << lines;
    EXPECT_GT(f.zeroTo100Seconds, 2.0f);
    engine::Engine::Reset();
}

}  // namespace

namespace {

TEST(DriveTestTest, TrackSurfacesLieWhereTheTrackSaysTheyAre) {
    engine::Engine::Reset();
    game::TestTrack track = game::DriveTest::BuildTrack();
    struct Probe {
        glm::vec3 from;
        float expectedY;
        const char* node;
    };
    // The middle of the banked curve's width, away from both edges, where a ray could miss the
    // surface.
    const float mid = (track.curveInner + track.curveOuter) * 0.5f;
    const glm::vec3 c = track.curveCentre;
    // Each ray starts above the track and is 60 long, enough to reach the surface from a height of
    // 20 or 30. Halfway along the ramp the height should be half the ramp's. The two curve probes
    // share one radius, so they expect the same height at different angles.
    const Probe probes[] = {
        {{0, 20, -1000}, 0.0f, "Ground"},
        {{track.rampApproach.x, 20, track.rampStartZ + track.rampLength * 0.5f},
         track.rampHeight * 0.5f,
         "Ramp"},
        {{c.x + mid, 30, c.z + 0.5f}, track.CurveHeight(mid), "BankedCurve"},
        {{c.x, 30, c.z + mid}, track.CurveHeight(mid), "BankedCurve"},  // a quarter of the way round
    };
    for (const Probe& p : probes) {
        engine::RaycastHit hit;
        ASSERT_TRUE(engine::Physics::Raycast(p.from, {0, -1, 0}, 60, hit)) << p.node;
        EXPECT_EQ(hit.node->Name(), p.node);
        EXPECT_NEAR(hit.point.y, p.expectedY, 0.05f) << p.node;
        // The surface must face upwards and lean less than about 26 degrees from level.
        EXPECT_GT(hit.normal.y, 0.9f) << p.node;
    }
    engine::Engine::Reset();
}

}  // namespace

#include "engine/assets/Template.h"
#include "engine/core/Time.h"
#include "engine/physics/RigidBody.h"
#include "engine/vehicle/CarController.h"
#include "game/cars/CarLamps.h"
#include "game/cars/CarUpgradeMapping.h"

namespace {

TEST(DriveTestTest, TheCarRigTemplateBuildsADrivableCar) {
    engine::Engine::Reset();
    game::CarsConfig::ResetForTests();
    game::TestTrack track = game::DriveTest::BuildTrack();
    auto rig = engine::Instantiate("Game/Vehicles/CarRig");
    ASSERT_NE(rig, nullptr);
    rig->GetTransform().SetPosition(track.straightStart);
    auto* car = rig->GetComponent<engine::CarController>();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->Wheels().size(), 4u);
    EXPECT_FLOAT_EQ(rig->GetComponent<engine::RigidBody>()->Mass(), 1300.0f);
    EXPECT_EQ(rig->GetComponentsInChildren<game::CarLight>().size(), 3u);
    EXPECT_EQ(rig->Find("HeadLamps")->GetComponent<game::CarLight>()->type, game::CarLight::Type::Night);
    game::CarUpgrades u;
    game::CarUpgradeMapping::Apply(*car, 2, u);
    // Lets the car drop onto its springs first, so that all four wheels touch the road before the
    // throttle opens.
    for (int i = 0; i < 25; ++i) engine::Engine::Step(engine::Time::FixedDeltaTime());
    EXPECT_EQ(car->GroundedWheels(), 4);
    car->SetThrottle(1.0f);
    for (int i = 0; i < 250; ++i) engine::Engine::Step(engine::Time::FixedDeltaTime());
    EXPECT_GT(car->Speed(), 50.0f);
    // Still upright after the run: an Up().y of 0.99 allows a tilt of about 8 degrees.
    EXPECT_GT(rig->GetTransform().Up().y, 0.99f);
    engine::Engine::Reset();
}

}  // namespace
