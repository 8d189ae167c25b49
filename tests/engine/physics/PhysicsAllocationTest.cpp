/*
 * Checks that physics steps with lasting contacts and triggers make no heap allocations. Eight
 * boxes lie on a slab inside a trigger zone while listeners receive their reports; after a
 * warm-up, a scope counts allocations over 50 further steps. Physics::Step is called directly,
 * which keeps the rest of the frame out of the count.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Node.h"
#include "tests/support/AllocationCounter.h"

namespace {

struct Listener : engine::Component {
    int reports = 0;
    // Callbacks run inside the measured steps, so they do no more than add to an integer.
    void OnCollisionStay(const engine::Collision& c) override { reports += c.ContactCount() > 0 ? 1 : 0; }
    void OnTriggerStay(engine::Collider&) override { ++reports; }
};

TEST(PhysicsAllocationTest, SteadyStepsWithContactsAndTriggersDoNotAllocate) {
    engine::Engine::Reset();
    auto ground = engine::Node::Create("ground");
    ground->AddComponent<engine::BoxCollider>()->size = {50, 1, 50};
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    auto zone = engine::Node::Create("zone");
    auto* z = zone->AddComponent<engine::BoxCollider>();
    z->size = {20, 6, 20};
    z->SetTrigger(true);
    Listener* listener = zone->AddComponent<Listener>();
    for (int i = 0; i < 8; ++i) {
        auto box = engine::Node::Create("box");
        // The x positions run from -6 to 4.5, well within the zone's half width of 10.
        box->GetTransform().SetPosition(
            {static_cast<float>(i) * 1.5f - 6.0f, 0.5f + static_cast<float>(i % 2), 0});
        box->AddComponent<engine::BoxCollider>();
        // A sleeping body could stop producing reports, and the steps would then be measured idle.
        box->AddComponent<engine::RigidBody>()->SetSleepingAllowed(false);
        box->AddComponent<Listener>();
    }
    for (int i = 0; i < 120; ++i) engine::Physics::Step(0.02f);  // settle: every buffer has grown
    int before = listener->reports;
    dorvek::test::AllocationScope scope;
    for (int i = 0; i < 50; ++i) engine::Physics::Step(0.02f);
    EXPECT_EQ(scope.Count(), 0);
    // 400 reports; the ground also overlaps the zone but, having no body, adds none.
    EXPECT_EQ(listener->reports - before, 50 * 8) << "every box stays in the zone";
    engine::Engine::Reset();
}

}  // namespace
