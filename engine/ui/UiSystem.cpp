/*
 * Places every canvas, flattens the graphics into one list in draw order, and serves both drawing
 * and hit testing from that list. Layout works from each root canvas down and then refills the
 * list; Build walks it forwards so later entries paint on top, and Raycast walks it backwards so
 * the topmost one answers first. Pointer input goes through press, move and release, which look
 * for handlers by climbing from the hit node towards its root canvas. All of this shares one State
 * object, and the list is only as fresh as the last Layout.
 */
#include "engine/ui/UiSystem.h"

#include "engine/render/SortInPlace.h"

#include <algorithm>
#include <memory>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// A graphic with what its ancestors impose already folded in, so neither drawing nor hit testing
// climbs the tree again.
struct Entry {
    Graphic* graphic;
    float alpha;
    bool blocks;
    glm::vec4 clip;  // canvas units
    float scale;     // pixels per canvas unit
};

// What one mouse or finger carries between events. Nodes are kept as handles because a callback
// may destroy them, so a null Get() must be expected.
struct Pointer {
    int id = -1;
    bool down = false;
    glm::vec2 position{0.0f};
    glm::vec2 pressPosition{0.0f};
    Handle<Node> press;
    Handle<Node> drag;
    Handle<Node> hover;
    bool dragging = false;
    bool eligibleForClick = false;
};

struct State {
    std::vector<Entry> entries;
    std::vector<Canvas*> layers;
    std::vector<Pointer> pointers;
    Handle<InputField> focused;
    long long lastUpdateFrame = -1;
    long long lastLayoutFrame = -1;
};

State& S() {
    static State s;
    return s;
}

// Intersecting with this gives back the other rectangle unchanged. Build recognises it by its left
// edge lying below -1e8.
constexpr glm::vec4 kNoClip{-1e9f, -1e9f, 1e9f, 1e9f};

// Rectangles here are min x, min y, max x, max y. Disjoint ones come out inverted: {0,0,10,10}
// with {20,0,30,10} gives {20,0,10,10}, which no point can pass in Raycast.
glm::vec4 Intersect(const glm::vec4& a, const glm::vec4& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w)};
}

void PlaceChildren(Node& node, RectTransform* rt);

// An inactive node drops its whole subtree. The order matters: the orientation layout and the
// fitter change the rectangle that Place then resolves, and children need their parent's placed
// result.
void PlaceNode(Node& node, const Rect& parentLocal, glm::vec2 parentPivot, glm::vec2 parentScale) {
    if (!node.ActiveSelf()) return;
    RectTransform* rt = node.GetComponent<RectTransform>();
    if (rt) {
        if (auto* o = node.GetComponent<OrientationLayout>(); o && o->IsActiveAndEnabled()) {
            const glm::vec2 screen = Input::ScreenSize();
            o->Apply(*rt, screen.y > screen.x);
        }
        if (auto* fitter = node.GetComponent<ContentSizeFitter>()) fitter->Fit(*rt);
        rt->Place(parentLocal, parentPivot, parentScale);
        PlaceChildren(node, rt);
    } else {
        // A node without a rectangle is transparent to layout: its children are placed against the
        // nearest rectangle above.
        for (auto& child : node.Children()) PlaceNode(*child, parentLocal, parentPivot, parentScale);
    }
}

void PlaceChildren(Node& node, RectTransform* rt) {
    // Arranging needs this rectangle's placed size, and must precede the PlaceNode calls that pick
    // up what it sets on the children.
    if (auto* group = node.GetComponent<LayoutGroup>(); group && group->IsActiveAndEnabled())
        group->Arrange(*rt);
    Rect local = rt->LocalRect();
    for (auto& child : node.Children()) PlaceNode(*child, local, rt->WorldPivot(), rt->WorldScale());
}

void LayoutCanvas(Canvas& canvas) {
    Node& node = canvas.GetNode();
    RectTransform* rt = node.GetComponent<RectTransform>();
    if (!rt) return;
    const glm::vec2 size = canvas.Size();
    // Centring the pivot at half the size makes the canvas span from zero to its size: 1920 by
    // 1080 is centred at (960, 540). Scale stays one because pixels come in later, through
    // Entry::scale.
    rt->SetAnchors(glm::vec2(0.0f), glm::vec2(0.0f));
    rt->SetPivot(glm::vec2(0.5f));
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(size * 0.5f);
    node.GetTransform().SetLocalScale(glm::vec3(1.0f));
    rt->Place(Rect{0, 0, 0, 0}, glm::vec2(0.0f), glm::vec2(1.0f));
    PlaceChildren(node, rt);
}

// A node is listed before its children, which gives the draw order. Alpha, blocks and clip are
// passed by value, so one branch cannot affect its siblings.
void Collect(Node& node, float alpha, bool blocks, glm::vec4 clip, float scale, bool isLayerRoot) {
    if (!node.ActiveSelf()) return;
    if (!isLayerRoot) {
        // Such a canvas is a layer of its own in CollectLayers; going on here would list its
        // graphics twice.
        if (auto* c = node.GetComponent<Canvas>(); c && c->IsActiveAndEnabled() && c->OverrideSorting())
            return;
    }
    if (auto* g = node.GetComponent<CanvasGroup>(); g && g->IsActiveAndEnabled()) {
        // Nested groups multiply, so 0.5 inside 0.5 gives 0.25, and one that does not block
        // switches off everything below. Ignoring parents starts again from this group's own
        // values.
        if (g->IgnoreParentGroups()) {
            alpha = g->Alpha();
            blocks = g->BlocksRaycasts();
        } else {
            alpha *= g->Alpha();
            blocks = blocks && g->BlocksRaycasts();
        }
    }
    // Walks the component list directly: this runs for every node every frame and must not allocate.
    for (const auto& c : node.Components()) {
        if (c->IsDestroyed()) continue;
        if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->IsActiveAndEnabled())
            S().entries.push_back({gr, alpha, blocks, clip, scale});
    }
    // Narrowed only after the node's own graphics were listed, so a mask clips its descendants and
    // not itself.
    if (auto* m = node.GetComponent<RectMask>(); m && m->IsActiveAndEnabled()) {
        if (auto* rt = node.GetComponent<RectTransform>()) {
            const Rect& r = rt->WorldRect();
            clip = Intersect(clip, glm::vec4(r.x, r.y, r.x + r.width, r.y + r.height));
        }
    }
    for (auto& child : node.Children()) Collect(*child, alpha, blocks, clip, scale, false);
}

void CollectLayers() {
    auto& s = S();
    s.entries.clear();
    s.layers.clear();
    for (Canvas* c : Canvas::All()) {
        if (!c->IsActiveAndEnabled()) continue;
        if (c->IsRootCanvas() || c->OverrideSorting()) s.layers.push_back(c);
    }
    // Stability keeps canvases of equal order in the order Canvas::All gives them.
    StableSortInPlace(s.layers, [](Canvas* a, Canvas* b) { return a->SortingOrder() < b->SortingOrder(); });
    for (Canvas* c : s.layers) {
        Canvas* root = c->RootCanvas();
        // Nested canvases are placed in their root's units, so the root's factor turns them into
        // pixels.
        const float scale = root ? root->ScaleFactor() : c->ScaleFactor();
        float alpha = 1.0f;
        bool blocks = true;
        // A nested layer is collected apart from its ancestors, so their group state has to be
        // looked up here. Its clip starts open: masks above it do not cut it.
        if (!c->IsRootCanvas() && c->GetNode().Parent()) {
            auto eff = CanvasGroup::Resolve(*c->GetNode().Parent());
            alpha = eff.alpha;
            blocks = eff.blocksRaycasts;
        }
        Collect(c->GetNode(), alpha, blocks, kNoClip, scale, true);
    }
}

// Returns the nearest node, from `node` upwards, that has an enabled handler, with all such
// handlers on it. The root canvas node is still asked before the climb stops.
template <typename I>
std::pair<Node*, std::vector<I*>> FindHandlers(Node* node) {
    for (Node* n = node; n != nullptr; n = n->Parent()) {
        std::vector<I*> found;
        for (auto& c : n->Components())
            if (!c->IsDestroyed() && c->IsActiveAndEnabled())
                if (auto* h = dynamic_cast<I*>(c.get())) found.push_back(h);
        if (!found.empty()) return {n, found};
        if (n->GetComponent<Canvas>() && n->GetComponent<Canvas>()->IsRootCanvas()) break;
    }
    return {nullptr, {}};
}

// The node FindHandlers would answer with, without collecting its handlers: the hover check asks it
// every frame, and must not allocate to do so.
template <typename I>
Node* FindHandlerNode(Node* node) {
    for (Node* n = node; n != nullptr; n = n->Parent()) {
        for (auto& c : n->Components())
            if (!c->IsDestroyed() && c->IsActiveAndEnabled() && dynamic_cast<I*>(c.get()) != nullptr)
                return n;
        if (n->GetComponent<Canvas>() && n->GetComponent<Canvas>()->IsRootCanvas()) break;
    }
    return nullptr;
}

// Looks at this node alone, without climbing. A null node gives an empty list, so callers can pass
// a handle's result straight in.
template <typename I>
std::vector<I*> HandlersOn(Node* n) {
    std::vector<I*> found;
    if (!n || n->IsDestroyed()) return found;
    for (auto& c : n->Components())
        if (!c->IsDestroyed() && c->IsActiveAndEnabled())
            if (auto* h = dynamic_cast<I*>(c.get())) found.push_back(h);
    return found;
}

Node* HitNode(glm::vec2 screen) {
    Graphic* g = UiSystem::Raycast(screen);
    return g ? &g->GetNode() : nullptr;
}

PointerEventData MakeData(const Pointer& p, glm::vec2 delta) {
    PointerEventData d;
    d.pointerId = p.id;
    d.position = p.position;
    d.pressPosition = p.pressPosition;
    d.delta = delta;
    d.pressedNode = p.press.Get();
    d.dragging = p.dragging;
    return d;
}

// A down handler anywhere up the chain wins the press over a click handler; ReleasePointer must
// choose the same way or clicks would not match. Focus is dropped before the down handlers run, so
// one of them can take it anew.
void PressPointer(Pointer& p, glm::vec2 pos) {
    p.down = true;
    p.position = p.pressPosition = pos;
    p.dragging = false;
    Node* hit = HitNode(pos);
    auto [downNode, downs] = FindHandlers<IPointerDownHandler>(hit);
    auto [clickNode, clicks] = FindHandlers<IPointerClickHandler>(hit);
    Node* pressNode = downNode ? downNode : clickNode;
    // A press outside the field being edited ends the edit.
    if (InputField* f = UiSystem::Focused(); f && (!pressNode || &f->GetNode() != pressNode))
        UiSystem::SetFocus(nullptr);
    p.press = HandleOf(pressNode);
    p.eligibleForClick = pressNode != nullptr;
    // Searched separately from the press: with a button inside a draggable list, the button is
    // pressed while the list waits for a drag.
    p.drag = HandleOf(FindHandlerNode<IDragHandler>(hit));
    PointerEventData d = MakeData(p, glm::vec2(0.0f));
    d.hoveredNode = hit;
    for (auto* h : HandlersOn<IPointerDownHandler>(pressNode)) h->OnPointerDown(d);
}

void MovePointer(Pointer& p, glm::vec2 pos) {
    const glm::vec2 delta = pos - p.position;
    p.position = pos;
    if (!p.down) return;
    Node* dragNode = p.drag.Get();
    if (!dragNode) return;
    // Measured from the press point, so slow movement adds up: with a threshold of 10, three moves
    // of 4 in one direction start the drag at the third.
    if (!p.dragging && glm::length(pos - p.pressPosition) >= kDragThreshold) {
        p.dragging = true;
        PointerEventData d = MakeData(p, delta);
        Node* pressNode = p.press.Get();
        if (pressNode && pressNode != dragNode) {
            // The drag takes the pointer over: the pressed control is released without a click.
            for (auto* h : HandlersOn<IPointerUpHandler>(pressNode)) h->OnPointerUp(d);
            p.press.Reset();
            p.eligibleForClick = false;
        }
        for (auto* h : HandlersOn<IDragHandler>(dragNode)) h->OnBeginDrag(d);
    }
    // The step that starts a drag falls through to here as well, so its movement is not lost. A
    // finger at rest sends nothing.
    if (p.dragging && delta != glm::vec2(0.0f)) {
        PointerEventData d = MakeData(p, delta);
        for (auto* h : HandlersOn<IDragHandler>(dragNode)) h->OnDrag(d);
    }
}

void ReleasePointer(Pointer& p, glm::vec2 pos, bool canceled) {
    // The last stretch of movement counts first: it may start a drag and take the press away, so
    // `down` must still be set here and the pressed node read only afterwards.
    MovePointer(p, pos);
    p.down = false;
    Node* pressNode = p.press.Get();
    Node* hit = HitNode(pos);
    PointerEventData d = MakeData(p, glm::vec2(0.0f));
    d.hoveredNode = hit;
    for (auto* h : HandlersOn<IPointerUpHandler>(pressNode)) h->OnPointerUp(d);
    // A click needs the release to resolve to the pressed node; sliding off, or a canceled touch,
    // gives the up event alone.
    if (!canceled && pressNode && p.eligibleForClick) {
        auto [clickNode, clicks] = FindHandlers<IPointerClickHandler>(hit);
        auto [downNode, downs] = FindHandlers<IPointerDownHandler>(hit);
        Node* under = downNode ? downNode : clickNode;
        if (under == pressNode)
            for (auto* h : HandlersOn<IPointerClickHandler>(pressNode)) h->OnPointerClick(d);
    }
    if (p.dragging)
        if (Node* dragNode = p.drag.Get())
            for (auto* h : HandlersOn<IDragHandler>(dragNode)) h->OnEndDrag(d);
    p.press.Reset();
    p.drag.Reset();
    p.dragging = false;
}

// The reference points into the vector, so adding another pointer may invalidate it; do not hold
// it across a call with a new id.
Pointer& PointerFor(int id) {
    for (auto& p : S().pointers)
        if (p.id == id) return p;
    S().pointers.push_back(Pointer{});
    S().pointers.back().id = id;
    return S().pointers.back();
}

// Compares the nearest nodes with an enter handler, not the graphics hit, so moving between parts
// of one button sends nothing. The old node hears its exit before the new one its enter.
void UpdateHover(Pointer& p) {
    Node* hit = HitNode(p.position);
    Node* target = FindHandlerNode<IPointerEnterHandler>(hit);
    Node* old = p.hover.Get();
    if (target == old) return;
    PointerEventData d = MakeData(p, glm::vec2(0.0f));
    for (auto* h : HandlersOn<IPointerEnterHandler>(old)) h->OnPointerExit(d);
    for (auto* h : HandlersOn<IPointerEnterHandler>(target)) h->OnPointerEnter(d);
    p.hover = HandleOf(target);
}

void ProcessPointers() {
    // Mouse: the left button is pointer -1.
    {
        const glm::vec2 pos = Input::MousePosition();
        Pointer& mouse = PointerFor(-1);
        if (Input::GetMouseButtonDown(0)) {
            // A press while already down closes the earlier one first, so its handlers still get
            // their up event.
            if (mouse.down) ReleasePointer(mouse, pos, false);
            PressPointer(mouse, pos);
        } else if (Input::GetMouseButtonUp(0)) {
            if (mouse.down) ReleasePointer(mouse, pos, false);
        } else if (pos != mouse.position) {
            MovePointer(mouse, pos);
        }
        // Checked even when the mouse rests, since the UI may move beneath it. While the button is
        // held the hover target stays as it was.
        if (!mouse.down) UpdateHover(mouse);
        if (float scroll = Input::MouseScrollDelta(); scroll != 0.0f)
            for (auto* h : FindHandlers<IScrollHandler>(HitNode(pos)).second) h->OnScroll(scroll);
    }
    for (const Touch& t : Input::Touches()) {
        Pointer& p = PointerFor(t.fingerId);
        switch (t.phase) {
            case TouchPhase::Began:
                // A finger id that begins again while still down has its old touch canceled, so no
                // click comes of it.
                if (p.down) ReleasePointer(p, p.position, true);
                PressPointer(p, t.position);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                if (p.down) MovePointer(p, t.position);
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                if (p.down) ReleasePointer(p, t.position, t.phase == TouchPhase::Canceled);
                break;
        }
    }
}

}  // namespace

void UiSystem::Layout() {
    for (Canvas* c : Canvas::All())
        if (c->IsActiveAndEnabled() && c->IsRootCanvas()) LayoutCanvas(*c);
    // Collecting must wait until every root is placed, because masks are read from the world
    // rectangles.
    CollectLayers();
    S().lastLayoutFrame = Time::FrameCount();
}

void UiSystem::Update() {
    auto& s = S();
    if (s.lastUpdateFrame == Time::FrameCount()) return;
    // Stamped before the work, so a handler that calls Update again returns at once.
    s.lastUpdateFrame = Time::FrameCount();
    Layout();
    ProcessPointers();
}

void UiSystem::Build(UiBatch& batch) {
    // Laid out again because this frame's pointer handlers may have changed the UI since Update.
    Layout();
    batch.Begin(Input::ScreenSize());
    for (const Entry& e : S().entries) {
        // Clips turn from canvas units to pixels: {10,10,110,60} at scale 2 becomes
        // {20,20,220,120}.
        if (e.clip.x > -1e8f)
            batch.SetClip(e.clip * e.scale);
        else
            batch.ClearClip();
        // Raycast does not look at alpha, so a fully transparent graphic can still take pointers.
        if (e.alpha <= 0.0f) continue;
        e.graphic->Emit(batch, e.alpha, e.scale);
    }
}

Graphic* UiSystem::Raycast(glm::vec2 screen) {
    if (S().lastLayoutFrame != Time::FrameCount()) Layout();
    auto& entries = S().entries;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->blocks || !it->graphic->RaycastTarget()) continue;
        // A handler may have switched this graphic off since the list was built.
        if (it->graphic->IsDestroyed() || !it->graphic->IsActiveAndEnabled()) continue;
        const glm::vec2 p = screen / it->scale;
        if (p.x < it->clip.x || p.y < it->clip.y || p.x > it->clip.z || p.y > it->clip.w) continue;
        if (it->graphic->HitTest(p)) return it->graphic;
    }
    return nullptr;
}

void UiSystem::Tap(glm::vec2 screen) {
    Layout();
    // A local pointer leaves the state of the real mouse and fingers untouched.
    Pointer p;
    p.id = -1000;
    PressPointer(p, screen);
    ReleasePointer(p, screen, false);
}

InputField* UiSystem::Focused() {
    InputField* field = S().focused.Get();
    return field && field->IsActiveAndEnabled() ? field : nullptr;
}

void UiSystem::SetFocus(InputField* field) {
    InputField* old = Focused();
    if (old == field) return;
    // Cleared before the callback, so Focused() already answers null inside OnFocusLost.
    S().focused.Reset();
    if (old) old->OnFocusLost();
    if (field) {
        S().focused = HandleOf(field);
        field->OnFocusGained();
    }
}

// No exit or focus callbacks are sent. The frame stamps go back so that the next Update or Raycast
// lays out again.
void UiSystem::ResetForTests() {
    auto& s = S();
    s.entries.clear();
    s.layers.clear();
    s.pointers.clear();
    s.focused.Reset();
    s.lastUpdateFrame = -1;
    s.lastLayoutFrame = -1;
}

}  // namespace engine
