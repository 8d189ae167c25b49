/*
 * Checks that a car's light groups follow the controller's inputs. The fixture hangs four groups
 * under one car, each with a lamp and an inactive glass child, and keeps them in a list whose
 * order the test relies on. The test writes inputs to the controller, runs one fixed engine step
 * and reads each group back through its two children.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"
#include "game/cars/CarLamps.h"

namespace game {
namespace {

class CarLampsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A controller without a body: it drives nothing, but holds the inputs the lamps read.
        auto car = engine::Node::Create("car");
        controller = car->AddComponent<engine::CarController>();
        // The order here fixes the indexes passed to Lit: 0 is night, 1 brake, 2 reverse and 3 the
        // left indicator.
        for (auto type : {CarLight::Type::Night, CarLight::Type::Brake, CarLight::Type::Reverse,
                          CarLight::Type::LeftIndicator}) {
            auto group = engine::Node::Create("lights", car.get());
            auto* light = group->AddComponent<CarLight>();
            light->type = type;
            auto lamp = engine::Node::Create("lamp", group.get());
            lamp->AddComponent<engine::Light>();
            auto glass = engine::Node::Create("glass", group.get());
            glass->AddComponent<engine::MeshRenderer>();
            glass->SetActive(false);  // collected even while inactive
            groups.push_back(light);
        }
    }
    static void Step() { engine::Engine::Step(engine::Time::FixedDeltaTime()); }
    // Looks the children up by name on each call. A lamp and glass that disagree are recorded as a
    // failure, but the test goes on with the lamp's state.
    bool Lit(int group) const {
        auto& n = groups[static_cast<std::size_t>(group)]->GetNode();
        bool lamp = n.Find("lamp")->GetComponent<engine::Light>()->Enabled();
        bool glass = n.Find("glass")->GetComponent<engine::MeshRenderer>()->Enabled();
        EXPECT_EQ(lamp, glass) << "a group switches its lamps and renderers together";
        return lamp;
    }
    engine::CarController* controller = nullptr;
    std::vector<CarLight*> groups;
};

TEST_F(CarLampsTest, EachGroupFollowsItsRuleEveryPhysicsStep) {
    struct Case {
        bool head;
        float brake, handbrake;
        int direction;
        bool night, brakeLamp, reverse;
    };
    // The rows pin the limits: 0.1 on either the brake or the handbrake lights the brake group,
    // while a brake of 0.09 does not. Direction -1 lights reverse, and the last row has all three
    // rules on together.
    const Case cases[] = {
        {false, 0.0f, 0.0f, 1, false, false, false}, {true, 0.0f, 0.0f, 1, true, false, false},
        {false, 0.1f, 0.0f, 1, false, true, false},  {false, 0.09f, 0.0f, 1, false, false, false},
        {false, 0.0f, 0.1f, 1, false, true, false},  {false, 0.0f, 0.0f, -1, false, false, true},
        {true, 1.0f, 1.0f, -1, true, true, true},
    };
    Step();
    for (const Case& c : cases) {
        controller->SetHeadLight(c.head);
        controller->SetBrake(c.brake);
        controller->SetHandBrake(c.handbrake);
        controller->SetMovingDirection(c.direction);
        // The lamps are read only after a step, because setting an input is not expected to switch
        // them by itself.
        Step();
        EXPECT_EQ(Lit(0), c.night);
        EXPECT_EQ(Lit(1), c.brakeLamp) << "brake " << c.brake << " handbrake " << c.handbrake;
        EXPECT_EQ(Lit(2), c.reverse);
        EXPECT_TRUE(Lit(3)) << "indicators are never switched here";
    }
}

}  // namespace
}  // namespace game
