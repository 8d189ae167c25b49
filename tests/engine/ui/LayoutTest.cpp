/*
 * Checks where UI rectangles end up, in canvas units with the origin at the bottom left and y
 * pointing up. Tests build nodes under the fixture's canvas with Make, whose arguments run anchor
 * min, anchor max, pivot, position, size. They then set a screen size or component options and
 * call UiSystem::Layout before reading WorldRect, since the rectangles come from that pass. The
 * cases cover anchoring, canvas scaling, parent scale, vertical stacking, portrait placement and
 * size notifications.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/assets/Template.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/OrientationLayout.h"

namespace {

using dorvek::test::UiFixture;
using LayoutTest = UiFixture;

// On each axis the extent is the anchor span times the parent's extent, plus size. The pivot point
// of the rectangle then sits pos away from the matching point between the anchors.
struct Case {
    const char* name;
    // Anchors and pivot are fractions from 0 to 1; pos and size are canvas units. With stretched
    // anchors a negative size is an inset: 1280 - 40 gives a width of 1240.
    glm::vec2 amin, amax, pivot, pos, size;
    engine::Rect at720p;   // canvas units at 1280x720
    engine::Rect at1440p;  // the same layout at 2560x1440 (scale 2): identical canvas units
};

TEST_F(LayoutTest, AnchorsAndPivotsPlaceRectanglesAtTwoResolutions) {
    const Case cases[] = {
        {"centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         {540, 310, 200, 100},
         {540, 310, 200, 100}},
        {"top-left corner",
         {0, 1},
         {0, 1},
         {0, 1},
         {20, -30},
         {100, 50},
         {20, 640, 100, 50},
         {20, 640, 100, 50}},
        {"bottom-right pivot",
         {1, 0},
         {1, 0},
         {1, 0},
         {-10, 10},
         {300, 80},
         {970, 10, 300, 80},
         {970, 10, 300, 80}},
        {"stretch with insets",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-40, -20},
         {20, 10, 1240, 700},
         {20, 10, 1240, 700}},
        {"top stretch bar",
         {0, 1},
         {1, 1},
         {0.5f, 1},
         {0, 0},
         {0, 96},
         {0, 624, 1280, 96},
         {0, 624, 1280, 96}},
        {"pivot offset",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {10, 10},
         {50, 50},
         {650, 370, 50, 50},
         {650, 370, 50, 50}},
    };
    // Worked example, "bottom-right pivot": the anchor is at x 1280, pos moves it to 1270, and a
    // pivot of 1 puts the whole width of 300 to the left, so x is 970. For "top-left corner", y is
    // 720 - 30 - 50 = 640.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Node* n = Make(c.name, nullptr, c.amin, c.amax, c.pivot, c.pos, c.size);
        SetScreen({1280, 720});
        engine::UiSystem::Layout();
        EXPECT_EQ(n->GetComponent<engine::RectTransform>()->WorldRect(), c.at720p);
        SetScreen({2560, 1440});
        engine::UiSystem::Layout();
        EXPECT_EQ(n->GetComponent<engine::RectTransform>()->WorldRect(), c.at1440p);
        EXPECT_FLOAT_EQ(canvas_->ScaleFactor(), 2.0f);
        engine::Destroy(n);
        Frame();
    }
}

TEST_F(LayoutTest, CanvasScaleMatchesWidthOrHeightAndWiderScreensGetMoreUnits) {
    // The scale blends the ratios of the screen to 1280x720. For 2560x1080 these are 2 by width
    // and 1.5 by height: match 0 takes the first, match 1 the second, and 0.5 their geometric
    // mean, the square root of 3. At 1920x1080 both ratios are 1.5, so match makes no difference.
    struct S {
        glm::vec2 screen;
        float match;
        float scale;
    } cases[] = {
        {{1280, 720}, 0.5f, 1.0f},
        {{1920, 1080}, 0.5f, 1.5f},
        {{2560, 1080}, 0.0f, 2.0f},
        {{2560, 1080}, 1.0f, 1.5f},
        {{2560, 1080}, 0.5f, std::sqrt(3.0f)},
        {{720, 1280}, 1.0f, 1280.0f / 720.0f},  // portrait, matching height
    };
    for (const S& s : cases) {
        canvas_->SetMatchWidthOrHeight(s.match);
        EXPECT_NEAR(canvas_->ScaleFactorFor(s.screen), s.scale, 1e-4f);
    }
    // A full-width bar stretches with the wider screen; a centred box keeps its size in units.
    canvas_->SetMatchWidthOrHeight(1.0f);
    engine::Node* bar = Make("bar", nullptr, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 96});
    engine::Node* box = Make("box", bar, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40});
    SetScreen({2560, 1080});
    engine::UiSystem::Layout();
    // Matching the height gives a scale of 1080 / 720 = 1.5, so the canvas is 2560 / 1.5, about
    // 1706.7 units wide. The bar spans all of it and the box is centred at half of that.
    EXPECT_FLOAT_EQ(bar->GetComponent<engine::RectTransform>()->WorldRect().width, 2560.0f / 1.5f);
    EXPECT_FLOAT_EQ(box->GetComponent<engine::RectTransform>()->WorldRect().width, 100.0f);
    EXPECT_FLOAT_EQ(box->GetComponent<engine::RectTransform>()->WorldRect().Center().x,
                    2560.0f / 1.5f / 2.0f);
}

TEST_F(LayoutTest, ScaleOfAParentScalesChildrenAroundItsPivot) {
    engine::Node* panel =
        Make("panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
    engine::Node* child = Make("child", panel, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100});
    panel->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    engine::UiSystem::Layout();
    // The panel is centred on (640, 360). At half scale it measures 200x100, so its corner moves
    // in to (540, 310). The child sits in that corner and shrinks with it from 100 to 50.
    EXPECT_EQ(panel->GetComponent<engine::RectTransform>()->WorldRect(), (engine::Rect{540, 310, 200, 100}));
    EXPECT_EQ(child->GetComponent<engine::RectTransform>()->WorldRect(), (engine::Rect{540, 310, 50, 50}));
}

TEST_F(LayoutTest, VerticalGroupStacksChildrenFromTheTopWithSpacingAndPadding) {
    engine::Node* list = Make("list", nullptr, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {300, 500});
    auto* group = list->AddComponent<engine::VerticalLayoutGroup>();
    // The order is left, right, top, bottom. In the preferred size checked below, the 20 in the
    // width is left plus right, while the 20 in the height is the top padding alone.
    group->padding = {10, 10, 20, 0};
    group->spacing = 5;
    // Together these two replace each child's own width of 50 with the full inner width, 300 - 10
    // - 10 = 280. Heights stay as the children set them.
    group->childControlWidth = true;
    group->childForceExpandWidth = true;
    engine::Node* a = Make("a", list, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 40});
    engine::Node* hidden = Make("hidden", list, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 1000});
    // An inactive child takes neither height nor spacing; otherwise b would be pushed down by
    // another 1005 units.
    hidden->SetActive(false);
    engine::Node* b = Make("b", list, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 60});
    engine::UiSystem::Layout();
    // The list spans y 220..720; children run down from 700.
    EXPECT_EQ(a->GetComponent<engine::RectTransform>()->WorldRect(), (engine::Rect{10, 660, 280, 40}));
    // a ends at 660; taking off the spacing of 5 and the height of 60 gives 595. The centred
    // anchors given to the children have no say in the result.
    EXPECT_EQ(b->GetComponent<engine::RectTransform>()->WorldRect(), (engine::Rect{10, 595, 280, 60}));
    // Widths come from the children as placed (they have no preferred width of their own).
    EXPECT_EQ(group->PreferredSize(), glm::vec2(20 + 280, 20 + 40 + 5 + 60));
}

TEST_F(LayoutTest, PortraitScreensUseThePortraitPlacementAndRotatingBackRestoresIt) {
    auto n = engine::Node::Create("play", canvasNode_.get());
    auto* rt = n->AddComponent<engine::RectTransform>();
    rt->SetAnchors({1, 0}, {1, 0});
    rt->SetPivot({1, 0});
    rt->SetAnchoredPosition({-36, 36});
    rt->SetSizeDelta({330, 128});
    auto o = std::make_shared<engine::OrientationLayout>();
    engine::TemplateLinker linker(n.get());
    // The fields are read before Attach, so the component already knows its portrait placement
    // when it joins the node.
    o->ReadFields(engine::Json::parse(R"({"portrait": {"anchor": "bottom", "anchoredPosition": [0, 200],
                                                        "scale": [0.5, 0.5, 1]}})"),
                  linker);
    n->Attach(o, typeid(engine::OrientationLayout));
    engine::UiSystem::Layout();
    // Landscape uses the node's own placement: 1280 - 36 - 330 = 914.
    EXPECT_EQ(rt->WorldRect(), (engine::Rect{914, 36, 330, 128}));
    // The ratios 720/1280 and 1280/720 cancel when weighted equally, so the scale is 1 and the
    // canvas is 720 units wide with its centre at 360. Half of 330 is 165, so the left edge lies
    // 82.5 to the left of the centre.
    SetScreen({720, 1280});
    engine::UiSystem::Layout();
    // Bottom centre, 200 up, half size around the bottom-centre pivot; the size itself is kept.
    EXPECT_EQ(rt->WorldRect(), (engine::Rect{360 - 82.5f, 200, 165, 64}));
    EXPECT_EQ(rt->SizeDelta(), glm::vec2(330, 128));
    SetScreen({1280, 720});
    engine::UiSystem::Layout();
    EXPECT_EQ(rt->WorldRect(), (engine::Rect{914, 36, 330, 128}));
    // The portrait scale must be undone too, or the button would stay at half size after rotating
    // back.
    EXPECT_EQ(n->GetTransform().LocalScale(), glm::vec3(1.0f));
}

TEST_F(LayoutTest, SizeChangesAreReportedOncePerChange) {
    engine::Node* n = Make("n", nullptr, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 50});
    int changes = 0;
    // Added before the first Layout, so the initial sizing counts as one change. The second Layout
    // finds the same size and reports nothing.
    n->GetComponent<engine::RectTransform>()->OnSizeChanged().Add([&] { ++changes; });
    engine::UiSystem::Layout();
    engine::UiSystem::Layout();
    EXPECT_EQ(changes, 1);
    SetScreen({1920, 720});  // wider: the stretched width changes
    engine::UiSystem::Layout();
    // This relies on the canvas not matching width alone: then 1920 / 1.5 would again be 1280
    // units and there would be no change to report.
    EXPECT_EQ(changes, 2);
}

}  // namespace
