/*
 * Checks how panels fade and slide in and out, and how shared presets are looked up by id. The
 * fixture installs one preset and a canvas; a panel takes its hidden pose when its component is
 * attached, so preset and fields must be ready by then. Tests call Show or Hide, advance the
 * engine clock and read alpha and position from the panel's node. The preset instance is global
 * and is cleared after use.
 */
#include "framework/ui/UiShowHide.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace {

using Dorvek::UiShowHide;
using Dorvek::UiShowHideConfig;

class ShowHideTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto cfg = std::make_unique<UiShowHideConfig>();
        UiShowHideConfig::State rise;
        rise.id = 7;
        rise.delay = 0.2f;
        rise.direction = {0, 1, 0};
        rise.alpha = 1.0f;
        cfg->configs.push_back(rise);
        // Hands the preset set over to the global instance. This has to precede any Panel() call
        // that refers to id 7.
        UiShowHideConfig::SetInstanceForTests(std::move(cfg));
        root_ = engine::Node::Create("Screen");
        root_->AddComponent<engine::Canvas>();
    }
    void TearDown() override {
        engine::Engine::Reset();
        UiShowHideConfig::SetInstanceForTests(nullptr);
    }
    // Here rest is the position the panel has when fully shown; the component works out the hidden
    // pose from it. An empty configure keeps the default fields.
    UiShowHide* Panel(glm::vec2 rest, std::function<void(UiShowHide&)> configure = nullptr) {
        auto n = engine::Node::Create("Panel", root_.get());
        n->AddComponent<engine::RectTransform>()->SetAnchoredPosition(rest);
        // Fields are set before creation, as a template would.
        auto c = std::make_shared<UiShowHide>();
        if (configure) configure(*c);
        n->Attach(c, typeid(UiShowHide));
        return c.get();
    }
    // Panel() adds no CanvasGroup, so the one read here comes with the component.
    static float Alpha(UiShowHide* s) { return s->GetNode().GetComponent<engine::CanvasGroup>()->Alpha(); }
    static glm::vec2 Pos(UiShowHide* s) {
        return s->GetNode().GetComponent<engine::RectTransform>()->AnchoredPosition();
    }
    static void Run(double seconds) { engine::Engine::Advance(seconds, 0.01f); }

    std::shared_ptr<engine::Node> root_;
};

TEST_F(ShowHideTest, DefaultPanelStartsInvisibleFadesInOverASecondAndOutAgain) {
    UiShowHide* p = Panel({30, 40});
    EXPECT_FLOAT_EQ(Alpha(p), 0.0f);
    EXPECT_EQ(Pos(p), glm::vec2(30, 40));
    EXPECT_FALSE(p->GetNode().GetComponent<engine::CanvasGroup>()->BlocksRaycasts());
    p->Show();
    // About half of the one-second fade. The 0.6 s run further down brings the total to 1.12 s,
    // past its end.
    Run(0.52);
    EXPECT_NEAR(Alpha(p), 0.5f, 0.04f);
    EXPECT_TRUE(p->GetNode().GetComponent<engine::CanvasGroup>()->BlocksRaycasts());
    Run(0.6);
    EXPECT_FLOAT_EQ(Alpha(p), 1.0f);
    p->Show();  // already showing: nothing
    EXPECT_FALSE(p->IsAnimating());
    // The result is the hide delay plus half a second, here 0 + 0.5. The fade itself is given 1.1
    // s below before alpha is expected to be 0.
    EXPECT_FLOAT_EQ(p->Hide(), 0.5f);
    EXPECT_FALSE(p->GetNode().GetComponent<engine::CanvasGroup>()->BlocksRaycasts());  // at once
    EXPECT_FLOAT_EQ(p->Hide(), 0.0f);                                                  // already hiding
    Run(1.1);
    EXPECT_FLOAT_EQ(Alpha(p), 0.0f);
}

TEST_F(ShowHideTest, PresetDelayAddsToTheOwnDelayAndThePanelRisesFromBelow) {
    UiShowHide* p = Panel({0, 100}, [](UiShowHide& s) {
        // The two delays add up: 0.2 s from the preset and 0.1 s from the panel make 0.3 s.
        s.startConfigId = 7;
        s.startConfig.delay = 0.1f;
    });
    // The preset's direction points up, so the hidden pose lies the opposite way from the resting
    // point: 100 - 600 = -500.
    EXPECT_EQ(Pos(p), glm::vec2(0, 100 - 600));  // the pre-show pose: 600 units below
    p->Show();
    Run(0.28);
    EXPECT_EQ(Pos(p), glm::vec2(0, -500));  // still waiting for the 0.3 s delay
    // 0.82 s since Show(), less the 0.3 s delay, leaves 0.52 s of movement: about halfway, near
    // -500 + 300 = -200.
    Run(0.54);
    EXPECT_NEAR(Pos(p).y, -500 + 0.5f * 600, 20.0f);
    Run(0.6);
    EXPECT_EQ(Pos(p), glm::vec2(0, 100));
    EXPECT_FLOAT_EQ(Alpha(p), 1.0f);  // the preset's alpha is 1: no fade
}

TEST_F(ShowHideTest, HideAllReturnsTheLongestDelayPlusHalfASecondAndRunsWhilePaused) {
    // The longest delay counts, not the sum: 0.4 + 0.5 = 0.9.
    for (float d : {0.0f, 0.2f, 0.4f}) Panel({0, 0}, [d](UiShowHide& s) { s.hideConfig.delay = d; });
    UiShowHide::ShowAll(*root_);
    Run(1.2);
    EXPECT_FLOAT_EQ(UiShowHide::HideAll(*root_), 0.9f);
    auto other = engine::Node::Create("Other");
    // A node with no panels below it gives zero, so a caller has nothing to wait for.
    EXPECT_FLOAT_EQ(UiShowHide::HideAll(*other), 0.0f);
    // Paused game time does not stop the movement: it runs on real time.
    UiShowHide* p = Panel({0, 0});
    p->Show();
    engine::Time::SetTimeScale(0.0f);
    Run(1.2);
    EXPECT_FLOAT_EQ(Alpha(p), 1.0f);
    // The time scale is global, so it is put back for whatever runs next.
    engine::Time::SetTimeScale(1.0f);
}

TEST(UiShowHideConfig, PresetsByIdAndTheEditorsIdRule) {
    UiShowHideConfig cfg = UiShowHideConfig::FromJson(engine::Json::parse(R"({"configs": [
        {"name": "a", "id": 3}, {"name": "b", "id": 0}, {"name": "c", "id": -2}, {"name": "d", "id": 9}]})"));
    // Entries with an id of zero or less are numbered in list order from the highest id upwards: 9
    // is the highest, so "b" gets 10 and "c" gets 11.
    cfg.AssignMissingIds();
    ASSERT_EQ(cfg.configs.size(), 4u);
    EXPECT_EQ(cfg.configs[1].id, 10);
    EXPECT_EQ(cfg.configs[2].id, 11);
    UiShowHideConfig::SetInstanceForTests(std::make_unique<UiShowHideConfig>(cfg));
    UiShowHideConfig::State fallback;
    // Zero, negative and unknown ids hand back the caller's own fallback pointer. The null
    // fallback below works only because id 9 exists.
    EXPECT_EQ(UiShowHideConfig::GetStateById(0, &fallback), &fallback);
    EXPECT_EQ(UiShowHideConfig::GetStateById(-1, &fallback), &fallback);
    EXPECT_EQ(UiShowHideConfig::GetStateById(42, &fallback), &fallback);
    EXPECT_EQ(UiShowHideConfig::GetStateById(9, nullptr)->name, "d");
    // The shipped presets load and every id is unique.
    UiShowHideConfig::SetInstanceForTests(nullptr);
    auto* shipped = UiShowHideConfig::Instance();
    ASSERT_NE(shipped, nullptr);
    EXPECT_GE(shipped->configs.size(), 4u);
    std::set<int> ids;
    for (auto& s : shipped->configs) EXPECT_TRUE(ids.insert(s.id).second) << s.name;
    UiShowHideConfig::SetInstanceForTests(nullptr);
}

}  // namespace
