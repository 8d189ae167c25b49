/*
 * Turns the control settings, the canvas size and the authored placements into positions for the
 * driving controls and the screen parts around them. Arrange gathers these into input_, has
 * DrivingLayout compute placed_, and writes the result to the child nodes. OnLateUpdate repeats
 * that when the settings or canvas changed, and rewrites the mirrored parts and speed box each
 * time. The editor's calls alter input_.moved and arrange again without reloading it, so a drag
 * stays unsaved until StoreLayout.
 */
#include "game/gameplay/UiDrivingLayout.h"

#include "engine/assets/TemplateRefs.h"
#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/input/InputScreenSteering.h"
#include "game/gameplay/UiPlayingInput.h"
#include "game/gameplay/UiPlayingTilt.h"
#include "game/gameplay/UiPlayingWheel.h"
#include "game/profile/Profile.h"

namespace game {

DORVEK_COMPONENT(UiDrivingLayout);

namespace {
using Placement = engine::OrientationLayout::Placement;

// Reflects a placement about the canvas's vertical centre line. The anchors trade places so that
// min stays below max: 0.1 to 0.3 becomes 0.7 to 0.9. The offset changes sign, and the height
// values stay as they are.
Placement MirrorOf(const Placement& p) {
    Placement m = p;
    m.anchorMin = {1.0f - p.anchorMax.x, p.anchorMin.y};
    m.anchorMax = {1.0f - p.anchorMin.x, p.anchorMax.y};
    m.pivot = {1.0f - p.pivot.x, p.pivot.y};
    m.anchoredPosition = {-p.anchoredPosition.x, p.anchoredPosition.y};
    return m;
}

// The rectangle of a direct child of a full-screen node, in canvas units.
engine::Rect RectOf(const Placement& p, glm::vec2 canvas) {
    // Scaling works about the pivot, so the corner is found from there. On a canvas 1000 wide,
    // with both anchors and the pivot at x = 1, offset -20, width 200 and scale 0.5, the pivot
    // lies at 980, the scaled width is 100 and the rectangle spans 880 to 980.
    const glm::vec2 lo = p.anchorMin * canvas, hi = p.anchorMax * canvas;
    const glm::vec2 size = (hi - lo) + p.sizeDelta;
    const glm::vec2 pivot = lo + (hi - lo) * p.pivot + p.anchoredPosition;
    const glm::vec2 scaled = size * glm::vec2(p.scale);
    const glm::vec2 min = pivot - scaled * p.pivot;
    return {min.x, min.y, scaled.x, scaled.y};
}

void Write(engine::Node& node, const Placement& p) {
    if (auto* rt = node.GetComponent<engine::RectTransform>()) engine::OrientationLayout::Put(*rt, node, p);
}

void SetActive(engine::Node& node, bool on) {
    if (node.ActiveSelf() != on) node.SetActive(on);
}

template <typename T>
void Enable(engine::Node& root, bool on) {
    for (T* c : root.GetComponentsInChildren<T>(true)) c->SetEnabled(on);
}
}  // namespace

void UiDrivingLayout::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    preview = f.value("preview", preview);
    LinkRefs(f, linker, "mirrored", mirrored);
    LinkRefs(f, linker, "keepClear", keepClear);
    LinkRef(f, linker, "speedBox", speedBox);
}

void UiDrivingLayout::OnCreate() {
    // Only marks the layout, so several changes before the next late update cost one Arrange.
    Subscribe(ControlSettings::Changed(), [this] { dirty_ = true; });
    if (preview) {
        // The editor's controls are only shown: its own handler takes their presses.
        Enable<UiPlayingInput>(GetNode(), false);
        Enable<Dorvek::InputScreenSteering>(GetNode(), false);
        Enable<UiPlayingWheel>(GetNode(), false);
        Enable<UiPlayingTilt>(GetNode(), false);
    }
}

// A node without an OrientationLayout uses its present placement for both orientations; one that
// has it supplies a separate placement for each.
UiDrivingLayout::Authored UiDrivingLayout::Capture(engine::Node& node) const {
    Authored a{engine::HandleOf(&node), {}, {}};
    if (auto* rt = node.GetComponent<engine::RectTransform>())
        a.landscape = engine::OrientationLayout::Capture(*rt, node);
    a.portrait = a.landscape;
    if (auto* o = node.GetComponent<engine::OrientationLayout>()) {
        a.landscape = o->Landscape();
        a.portrait = o->Portrait();
    }
    return a;
}

const Placement& UiDrivingLayout::Current(const Authored& a) const {
    return input_.Portrait() ? a.portrait : a.landscape;
}

Placement UiDrivingLayout::Shown(const Authored& a, bool mirror) const {
    return mirror ? MirrorOf(Current(a)) : Current(a);
}

// Prefers the root canvas, then the node's own, then the raw screen size when the node has no
// canvas.
glm::vec2 UiDrivingLayout::CanvasSize() const {
    auto* rt = GetNode().GetComponent<engine::RectTransform>();
    if (engine::Canvas* canvas = rt ? rt->GetCanvas() : nullptr) {
        engine::Canvas* root = canvas->RootCanvas();
        return (root ? root : canvas)->Size();
    }
    return engine::Input::ScreenSize();
}

glm::vec2 UiDrivingLayout::CanvasPoint(glm::vec2 screen) const {
    auto* rt = GetNode().GetComponent<engine::RectTransform>();
    engine::Canvas* canvas = rt ? rt->GetCanvas() : nullptr;
    engine::Canvas* root = canvas ? canvas->RootCanvas() : nullptr;
    const float scale = canvas ? (root ? root : canvas)->ScaleFactor() : 1.0f;
    // At a scale factor of 2, pixel 600 is canvas unit 300. A factor of zero or less counts as 1,
    // which avoids dividing by zero.
    return screen / (scale > 0.0f ? scale : 1.0f);
}

bool UiDrivingLayout::ShowsNitro() const {
    if (preview) return true;
    const auto model = Profile::Car::Current();
    return model && model->upgrades.UseNitros();
}

// The order matters: the canvas and mode are set before the moved positions are looked up by them,
// and nitro_ before Shows is asked. Pass false for `reloadMoved` to keep positions the editor has
// changed but not stored; true overwrites them from the settings.
void UiDrivingLayout::Arrange(bool reloadMoved) {
    if (!captured_) {
        // The authored placements, before the mirror or a lift first changes them.
        captured_ = true;
        // Captured once, so a handle that resolves to nothing at this point stays out of the
        // layout afterwards.
        for (auto& h : mirrored)
            if (engine::Node* n = h.Get()) mirrored_.push_back(Capture(*n));
        for (auto& h : keepClear)
            if (engine::Node* n = h.Get()) keepClear_.push_back(Capture(*n));
        if (engine::Node* n = speedBox.Get()) speed_ = Capture(*n);
    }
    input_.canvas = CanvasSize();
    input_.mode = ControlSettings::Steering();
    input_.mirror = ControlSettings::LeftHanded();
    input_.scale = ControlSettings::Scale();
    if (reloadMoved) input_.moved = ControlSettings::Layout(input_.Portrait(), input_.mode);
    input_.keepClear.clear();
    for (const Authored& a : keepClear_) {
        // A part listed in both `mirrored` and `keepClear` is avoided where it will be drawn: on a
        // canvas 1000 wide, a part at 0 to 200 blocks 800 to 1000 under the mirror.
        bool flips = false;
        for (const Authored& m : mirrored_) flips = flips || m.node.Get() == a.node.Get();
        input_.keepClear.push_back(RectOf(Shown(a, flips && input_.mirror), input_.canvas));
    }
    placed_ = DrivingLayout::Place(input_);
    nitro_ = ShowsNitro();
    // A hidden nitro control is left out, so it cannot push the speed box up.
    std::vector<DrivingLayout::Placed> shown;
    for (const auto& p : placed_)
        if (Shows(p)) shown.push_back(p);
    speedLift_ = speed_ ? DrivingLayout::Lift(RectOf(Current(*speed_), input_.canvas), shown) : 0.0f;
    WritePlaced();
}

// Matches children to placements by name. A child with a RectTransform but no placement is hidden,
// while a placed but hidden one still gets its position.
void UiDrivingLayout::WritePlaced() {
    for (auto& child : GetNode().Children()) {
        const DrivingLayout::Placed* placed = nullptr;
        for (const auto& p : placed_)
            if (p.control == child->Name()) placed = &p;
        // Tilt is switched by the mode alone and skips the placement below; the preview keeps it
        // off.
        if (child->Name() == "Tilt") {
            SetActive(*child, input_.mode == SteeringMode::Tilt && !preview);
            continue;
        }
        if (!child->GetComponent<engine::RectTransform>()) continue;
        SetActive(*child, placed && Shows(*placed));
        if (!placed) continue;
        // Both anchors at zero and a centred pivot make the position the control's centre in
        // canvas units, measured from the canvas origin.
        Write(*child, {glm::vec2(0.0f), glm::vec2(0.0f), glm::vec2(0.5f), placed->centre, placed->size,
                       glm::vec3(placed->scale, placed->scale, 1.0f)});
    }
}

void UiDrivingLayout::WriteScreenParts() {
    // Written every frame: an orientation change puts the authored placements back first.
    for (const Authored& a : mirrored_)
        if (engine::Node* n = a.node.Get()) Write(*n, Shown(a, input_.mirror));
    if (speed_)
        if (engine::Node* n = speed_->node.Get()) {
            // The lift goes on a fresh copy of the authored placement; added to the live one, it
            // would grow with every frame. Written after the mirrored parts, it also wins for a
            // node that is in both.
            auto p = Current(*speed_);
            p.anchoredPosition.y += speedLift_;
            Write(*n, p);
        }
}

void UiDrivingLayout::Refresh() {
    dirty_ = false;
    Arrange(true);
    WriteScreenParts();
}

void UiDrivingLayout::OnLateUpdate() {
    // dirty_ starts out true, so the first late update arranges even if nobody called Refresh.
    if (dirty_ || CanvasSize() != input_.canvas) {
        dirty_ = false;
        Arrange(true);
    }
    WriteScreenParts();
}

// Climbs from the hit node to the direct child of this node, then accepts it only if its name is
// among the placed controls. A hit on this node itself, or outside it, gives nullptr.
engine::Node* UiDrivingLayout::ControlOf(engine::Node* hit) const {
    for (engine::Node* n = hit; n != nullptr; n = n->Parent())
        if (n->Parent() == &GetNode()) {
            for (const auto& p : placed_)
                if (p.control == n->Name()) return n;
            return nullptr;
        }
    return nullptr;
}

void UiDrivingLayout::MoveControl(const std::string& control, glm::vec2 centre) {
    for (const auto& p : placed_)
        if (p.control == control) {
            input_.moved[control] = DrivingLayout::StoredFraction(centre, p.size, input_);
            // Arrange reassigns placed_, which ends the life of `p` and of the loop's iterators,
            // so the method must return straight after it.
            Arrange(false);
            return;
        }
}

void UiDrivingLayout::DropControl(const std::string& control) {
    const DrivingLayout::Placed* dropped = nullptr;
    // Hidden controls are no obstacles, and the dropped one is kept out so that it does not block
    // its own place.
    std::vector<engine::Rect> obstacles = input_.keepClear;
    for (const auto& p : placed_) {
        if (p.control == control)
            dropped = &p;
        else if (Shows(p))
            obstacles.push_back(p.Bounds());
    }
    if (dropped != nullptr) {
        // The search needs the size as drawn, so 200 at scale 0.5 looks for a gap of 100. The
        // centre is worked out before MoveControl, since `dropped` points into placed_, which that
        // call replaces.
        const glm::vec2 centre = DrivingLayout::NearestFree(dropped->centre, dropped->size * dropped->scale,
                                                            obstacles, input_.canvas);
        MoveControl(control, centre);
    }
    StoreLayout();
}

// Layouts are kept per orientation and steering mode, so storing or resetting one names just the
// current pair.
void UiDrivingLayout::StoreLayout() {
    ControlSettings::SetLayout(input_.Portrait(), input_.mode, input_.moved);
}

void UiDrivingLayout::ResetLayout() {
    ControlSettings::ResetLayout(input_.Portrait(), input_.mode);
    // Refresh reloads the moved positions at once, dropping unsaved ones in input_.
    Refresh();
}

}  // namespace game
