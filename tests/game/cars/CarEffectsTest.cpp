#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarBuilder.h"
#include "engine/vehicle/CarController.h"
#include "game/cars/CarEffects.h"
#include "game/cars/SkidMarks.h"
#include "tests/engine/ui/UiTestSupport.h"
#include "tests/support/AllocationScope.h"

namespace game {
namespace {

class SkidMarksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        cars = engine::Node::Create("Cars");
        marks = &SkidMarks::Under(*cars);
    }
    static void Frame(float seconds = 1.0f / 60.0f) { engine::Engine::Step(seconds); }
    // A wheel sliding along +x for `metres`, one frame every 5 cm.
    void SlideAlong(std::uintptr_t wheel, float fromX, float metres, float z = 0.0f) {
        for (float x = fromX; x < fromX + metres; x += 0.05f) {
            marks->Slide(wheel, {x, 0.0f, z}, {0.0f, 1.0f, 0.0f}, 1.0f);
            Frame();
        }
    }
    std::shared_ptr<engine::Node> cars;
    SkidMarks* marks = nullptr;
};

TEST_F(SkidMarksTest, OneMarksNodeServesEveryCarUnderTheSameParent) {
    EXPECT_EQ(&SkidMarks::Under(*cars), marks);
}

TEST_F(SkidMarksTest, ASlideLeavesAStripThatEndsWhenTheWheelGrips) {
    SlideAlong(1, 0.0f, 3.0f);
    ASSERT_EQ(marks->VisibleMarks(), 1);
    // Points every 35 cm along 3 m, lying just above the road.
    int points = 0;
    for (int i = 0; i < SkidMarks::kMarks; ++i) points += marks->PointsIn(i);
    EXPECT_NEAR(points, 9, 1);
    Frame();  // the wheel grips: the strip is closed
    SlideAlong(1, 10.0f, 1.0f);
    EXPECT_EQ(marks->VisibleMarks(), 2) << "a new slide starts a new strip, the old one stays";
}

TEST_F(SkidMarksTest, StripsStayAWhileThenFadeAndGo) {
    SlideAlong(1, 0.0f, 2.0f);
    Frame();
    int mark = -1;
    for (int i = 0; i < SkidMarks::kMarks; ++i)
        if (marks->PointsIn(i) > 0) mark = i;
    ASSERT_GE(mark, 0);
    const float full = marks->AlphaOf(mark);
    EXPECT_GT(full, 0.3f);
    for (float t = 0; t < SkidMarks::kHoldSeconds - 1.0f; t += 0.5f) Frame(0.5f);
    EXPECT_FLOAT_EQ(marks->AlphaOf(mark), full) << "held at full strength for a while";
    for (float t = 0; t < SkidMarks::kFadeSeconds / 2 + 1.0f; t += 0.5f) Frame(0.5f);
    EXPECT_LT(marks->AlphaOf(mark), full * 0.7f);
    EXPECT_GT(marks->AlphaOf(mark), 0.0f);
    for (float t = 0; t < SkidMarks::kFadeSeconds; t += 0.5f) Frame(0.5f);
    EXPECT_EQ(marks->VisibleMarks(), 0);
}

TEST_F(SkidMarksTest, FourWheelsDrawFourStripsAndALongSlideRunsOnInFreshOnes) {
    for (float x = 0.0f; x < 30.0f; x += 0.05f) {
        for (std::uintptr_t w = 1; w <= 4; ++w) marks->Slide(w, {x, 0.0f, float(w) * 1.5f}, {0, 1, 0}, 1.0f);
        Frame();
    }
    // 30 m at 35 cm a point is more than one strip holds: each wheel went on in the next strip.
    EXPECT_GE(marks->VisibleMarks(), 8);
    EXPECT_LE(marks->VisibleMarks(), SkidMarks::kMarks);
}

TEST_F(SkidMarksTest, ThePoolIsReusedAndASteadySlideAllocatesNothing) {
    // More strips than the pool holds: the oldest go first.
    for (int k = 0; k < SkidMarks::kMarks + 10; ++k) {
        SlideAlong(7, float(k) * 5.0f, 1.0f, float(k));
        Frame();
    }
    EXPECT_EQ(marks->VisibleMarks(), SkidMarks::kMarks);
    dorvek::test::AllocationScope counter;
    SlideAlong(8, 1000.0f, 20.0f);
    EXPECT_EQ(counter.Count(), 0);
}

TEST(CarEffectsCurves, SmokeFollowsTheSlideAndDustTheSpeedOnLooseGround) {
    struct Case {
        float slide, speedKmh;
        bool loose;
        float least, most;
    };
    const Case cases[] = {
        {0.0f, 100.0f, false, 0.0f, 0.0f},   // gripping on the road: clean
        {1.0f, 3.0f, false, 0.0f, 0.0f},     // spinning on the spot is too slow to smoke
        {1.0f, 60.0f, false, 60.0f, 70.0f},  // a full slide at speed
        {0.5f, 60.0f, false, 20.0f, 50.0f},
        {0.0f, 90.0f, true, 10.0f, 18.0f},  // dust off dirt without a slide
        {0.0f, 15.0f, true, 0.0f, 0.0f},    // crawling over dirt raises none
    };
    for (const Case& c : cases) {
        const float r = CarEffects::SmokeRate(c.slide, c.speedKmh, c.loose);
        EXPECT_GE(r, c.least) << c.slide << " " << c.speedKmh << " " << c.loose;
        EXPECT_LE(r, c.most) << c.slide << " " << c.speedKmh << " " << c.loose;
    }
    EXPECT_EQ(CarEffects::SmokeRate(0.8f, -60.0f, false), CarEffects::SmokeRate(0.8f, 60.0f, false))
        << "reversing smokes as much";
}

TEST(CarEffectsCurves, SparksGrowWithTheHit) {
    EXPECT_EQ(CarEffects::SparkCount(1.0f), 0) << "a scrape throws none";
    const int light = CarEffects::SparkCount(3.0f), hard = CarEffects::SparkCount(10.0f);
    EXPECT_GT(light, 0);
    EXPECT_GT(hard, light * 3);
    EXPECT_EQ(CarEffects::SparkCount(50.0f), 40);
}

// The bought exhaust-flame option shows: flames at the exhaust on upshifts under full throttle, without
// nitro; a car without the option shows none on the same run. The effects run with a display only,
// so a platform that draws nothing stands in for the window.
TEST(CarEffectsFlame, TheExhaustFlameOptionFlamesOnUpshiftsWithoutNitro) {
    for (const bool option : {true, false}) {
        SCOPED_TRACE(option ? "with the option" : "without it");
        engine::Engine::Reset();
        engine::Engine::SetPlatform(std::make_unique<dorvek::test::ScriptedInput>());
        auto ground = engine::Node::Create("ground");
        ground->SetLayer(engine::Layers::Road);
        auto* road = ground->AddComponent<engine::MeshCollider>();
        const float l = 2000.0f;
        road->vertices = {{-l, 0, -l}, {l, 0, -l}, {l, 0, l}, {-l, 0, l}};
        road->indices = {0, 2, 1, 0, 3, 2};
        engine::CarController* car = engine::CarBuilder::Build("car", nullptr, {0, 0.3f, 0});
        engine::VehicleTuning tuning;
        tuning.useExhaustFlame = option;
        car->ApplyTuning(tuning);
        car->GetNode().AddComponent<CarEffects>();
        for (int i = 0; i < 25; ++i) engine::Engine::Step(engine::Time::FixedDeltaTime());
        engine::Node* flameNode = car->GetNode().Find("NitroFlame");
        ASSERT_NE(flameNode, nullptr);
        auto* flame = flameNode->GetComponent<engine::ParticleSystem>();
        car->SetThrottle(1.0f);
        int flaming = 0;
        for (int i = 0; i < 50 * 8; ++i) {
            engine::Engine::Step(engine::Time::FixedDeltaTime());
            ASSERT_FALSE(car->NitroActive());
            flaming += flame->IsPlaying() ? 1 : 0;
        }
        EXPECT_GT(car->ForwardSpeedKmh(), 40.0f) << "the car did not get going";
        if (option)
            EXPECT_GT(flaming, 0);
        else
            EXPECT_EQ(flaming, 0);
    }
    engine::Engine::Reset();
    engine::Engine::SetPlatform(nullptr);
}

}  // namespace
}  // namespace game
