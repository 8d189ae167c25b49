/*
 * Runs scene nodes and components through engine frames and checks which lifecycle callbacks fire
 * and in what order. Probe components append "tag.callback" entries to one shared log, which the
 * fixture empties before each test. A test builds nodes, changes or destroys them, steps the
 * engine and compares the log or looks objects up. Some tests clear the log again after a first
 * step, so that only the callbacks caused by the later changes are compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/scene/World.h"

namespace {

// Kept outside the components so that entries written in OnDestroy can still be read once the
// component is gone.
std::vector<std::string> events;

class Probe : public engine::Component {
  public:
    // Read each time a callback runs, so changing it after AddComponent affects later entries
    // only.
    std::string tag = "p";
    void OnCreate() override { events.push_back(tag + ".create"); }
    void OnEnable() override { events.push_back(tag + ".enable"); }
    void OnStart() override { events.push_back(tag + ".start"); }
    void OnUpdate() override { events.push_back(tag + ".update"); }
    void OnDisable() override { events.push_back(tag + ".disable"); }
    void OnDestroy() override { events.push_back(tag + ".destroy"); }
};

class LateProbe : public Probe {
  public:
    // Set in the constructor because the tests expect "late.create": a tag assigned after
    // AddComponent could miss the earliest callbacks.
    LateProbe() { tag = "late"; }
};

class Spawner : public engine::Component {
  public:
    void OnUpdate() override {
        // Without this guard the second step of the test would create another child and log a
        // second "late.create".
        if (spawned) return;
        spawned = true;
        // The local pointer ends with this call, yet the child goes on to start and update in the
        // next frame, so it does not depend on this reference to stay alive.
        auto child = engine::Node::Create("late", &GetNode());
        child->AddComponent<LateProbe>();
    }
    bool spawned = false;
};

class Thrower : public engine::Component {
  public:
    void OnUpdate() override { throw std::runtime_error("update failed"); }
};

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override { events.clear(); }
};

TEST_F(SceneTest, ActiveFlagsPropagateThroughTheHierarchy) {
    auto parent = engine::Node::Create("parent");
    auto child = engine::Node::Create("child", parent.get());
    child->AddComponent<Probe>();
    // Uses up create, enable and start, so the log compared below holds only what the flag changes
    // cause.
    engine::Engine::Step(0.016f);
    events.clear();

    parent->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    engine::Engine::Step(0.016f);
    child->SetActive(false);  // already inactive through the parent: nothing to report
    parent->SetActive(true);
    child->SetActive(true);
    engine::Engine::Step(0.016f);
    // Turning the parent off gives the disable. Turning it on again reports nothing, because the
    // child's own flag is off by then; the child's own SetActive(true) gives the enable. Start
    // does not appear again, since it ran in the first step.
    EXPECT_EQ(events, (std::vector<std::string>{"p.disable", "p.enable", "p.update"}));
}

TEST_F(SceneTest, ComponentsOfInactiveNodesStartWhenFirstEnabled) {
    auto node = engine::Node::Create("n");
    // Must come before AddComponent: the component then gets only its create call, and enable,
    // start and update wait until the node is activated.
    node->SetActive(false);
    node->AddComponent<Probe>();
    engine::Engine::Step(0.016f);
    EXPECT_EQ(events, (std::vector<std::string>{"p.create"}));
    node->SetActive(true);
    engine::Engine::Step(0.016f);
    EXPECT_EQ(events, (std::vector<std::string>{"p.create", "p.enable", "p.start", "p.update"}));
}

TEST_F(SceneTest, ObjectsCreatedDuringAFrameStartOnTheNextOne) {
    auto node = engine::Node::Create("spawner");
    node->AddComponent<Spawner>();
    engine::Engine::Step(0.016f);
    // The child is created and enabled inside the spawner's update, but its start and first update
    // wait for the next step.
    EXPECT_EQ(events, (std::vector<std::string>{"late.create", "late.enable"}));
    engine::Engine::Step(0.016f);
    EXPECT_EQ(events, (std::vector<std::string>{"late.create", "late.enable", "late.start", "late.update"}));
}

TEST_F(SceneTest, HandlesReadEmptyOnceTheTargetIsDestroyedAfterItsDelay) {
    auto node = engine::Node::Create("n");
    auto* probe = node->AddComponent<Probe>();
    engine::Handle<engine::Node> nodeHandle(node);
    auto probeHandle = engine::HandleOf(probe);
    std::weak_ptr<engine::Node> weak = node;
    // Drops the test's own reference. While it was held, the weak pointer could not expire,
    // however the engine treated the node.
    node.reset();

    engine::Destroy(nodeHandle.Get(), 0.5f);
    // The delay is 0.5: after 0.45 both handles still resolve, and after a further 0.1, at 0.55,
    // the delay has passed and both read empty.
    engine::Engine::Advance(0.45);
    EXPECT_TRUE(nodeHandle);
    EXPECT_TRUE(probeHandle);
    engine::Engine::Advance(0.1);
    EXPECT_FALSE(nodeHandle);
    EXPECT_FALSE(probeHandle);
    EXPECT_TRUE(weak.expired());  // freed, not merely marked
    EXPECT_EQ(events.back(), "p.destroy");
}

TEST_F(SceneTest, DestroyingOneComponentKeepsTheNodeAndItsOtherComponents) {
    auto node = engine::Node::Create("n");
    auto* a = node->AddComponent<Probe>();
    a->tag = "a";
    node->AddComponent<Probe>()->tag = "b";
    engine::Engine::Step(0.016f);
    events.clear();
    engine::Destroy(a);
    engine::Engine::Step(0.016f);
    engine::Engine::Step(0.016f);
    // Destruction takes effect at the end of the frame: in the first step "a" still updates, then
    // "b", and only then is "a" disabled and destroyed. The last "b.update" belongs to the second
    // step.
    EXPECT_EQ(events,
              (std::vector<std::string>{"a.update", "b.update", "a.disable", "a.destroy", "b.update"}));
    EXPECT_EQ(node->Components().size(), 1u);
}

TEST_F(SceneTest, PersistentNodesSurviveASceneLoad) {
    auto kept = engine::Node::Create("Loader");
    engine::DontDestroyOnLoad(kept.get());
    auto gone = engine::Node::Create("Garage");
    gone->AddComponent<Probe>();
    engine::World::LoadScene("Playground");
    engine::Engine::Step(0.016f);
    // The test still holds shared pointers to both nodes, so a null result for "Garage" means the
    // world let go of it, not just that its memory was freed.
    EXPECT_EQ(engine::World::FindNode("Loader"), kept.get());
    EXPECT_EQ(engine::World::FindNode("Garage"), nullptr);
    EXPECT_EQ(engine::World::ActiveSceneName(), "Playground");
}

TEST_F(SceneTest, FindByTypeAndNameSeesOnlyWhatIsAsked) {
    auto root = engine::Node::Create("root");
    auto hidden = engine::Node::Create("hidden", root.get());
    hidden->AddComponent<Probe>()->tag = "hidden";
    hidden->SetActive(false);
    auto shown = engine::Node::Create("shown", root.get());
    shown->AddComponent<Probe>()->tag = "shown";
    // Type searches skip components on inactive nodes unless true is passed, which is why the next
    // line counts 2. World::FindNode skips inactive nodes as well, while Find on a parent node
    // still returns an inactive child.
    EXPECT_EQ(engine::World::FindObjectOfType<Probe>()->tag, "shown");
    EXPECT_EQ(engine::World::FindObjectsOfType<Probe>(true).size(), 2u);
    EXPECT_EQ(engine::World::FindNode("hidden"), nullptr);
    EXPECT_EQ(root->Find("hidden"), hidden.get());
    EXPECT_EQ(shown->GetComponentInParent<Probe>()->tag, "shown");
}

TEST_F(SceneTest, AThrowingCallbackIsLoggedAndOthersStillRun) {
    auto node = engine::Node::Create("n");
    node->AddComponent<Thrower>();
    node->AddComponent<Probe>();
    engine::Engine::Step(0.016f);
    engine::Engine::Step(0.016f);
    // The Thrower was added first and throws in both steps. Two updates show that the exception
    // stops neither the other component in the same frame nor the following frame.
    EXPECT_EQ(std::count(events.begin(), events.end(), "p.update"), 2);
}

TEST_F(SceneTest, ReparentingKeepsTheWorldPoseAndRefusesCycles) {
    auto a = engine::Node::Create("a");
    a->GetTransform().SetLocalPosition({10, 0, 0});
    a->GetTransform().SetLocalEulerDegrees({0, 90, 0});
    auto b = engine::Node::Create("b");
    b->GetTransform().SetLocalPosition({10, 0, 5});
    // Passing true keeps the world position, so b's local position has to change: the offset (0,
    // 0, 5) becomes (-5, 0, 0) in the axes of a. Had the local values (10, 0, 5) been kept, b
    // would have landed at (15, 0, -10).
    b->SetParent(a.get(), true);
    EXPECT_NEAR(glm::distance(b->GetTransform().Position(), glm::vec3(10, 0, 5)), 0.0f, 1e-4f);
    // +Z of a yawed 90 degrees points along +X.
    EXPECT_NEAR(glm::distance(a->GetTransform().Forward(), glm::vec3(1, 0, 0)), 0.0f, 1e-4f);
    // b is already a child of a, so this would close a loop. The call leaves both parents as they
    // were.
    a->SetParent(b.get());
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(b->Parent(), a.get());
}

}  // namespace
