#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Node.h"
#include "game/cars/CarsConfig.h"
#include "game/cars/DriveTest.h"

namespace {

TEST(DriveTestTest, AFullyUpgradedCarDrivesThePlausibleFigures) {
    engine::Engine::Reset();
    game::CarsConfig::ResetForTests();
    game::CarUpgrades u;
    u.acceleration = u.speed = u.handling = u.brake = u.nitros = 1;
    game::DriveTestFigures f = game::DriveTest::Run(10, u);
    for (const auto& line : f.Lines()) std::printf("%s\n", line.c_str());
    std::string why;
    EXPECT_TRUE(f.Plausible(&why)) << why;
    EXPECT_EQ(engine::Physics::BodyCount(), 0) << "the track and the car are gone afterwards";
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
    const float mid = (track.curveInner + track.curveOuter) * 0.5f;
    const glm::vec3 c = track.curveCentre;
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
        EXPECT_GT(hit.normal.y, 0.9f) << p.node;
    }
    engine::Engine::Reset();
}

}  // namespace
