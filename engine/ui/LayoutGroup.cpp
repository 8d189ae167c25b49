/*
 * Places a node's children in a row or column and works out how much room they want. PreferredSize
 * measures from the children up, recursing through nested groups by way of ChildPreferred, and
 * Arrange uses the same measurements to share out the space and write each child's RectTransform.
 * ContentSizeFitter sizes a node from those preferred sizes. Arrange reads the rectangle on entry,
 * so a resize by Fit has to come before it for the children to match the new size.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

DORVEK_COMPONENT(LayoutElement);
DORVEK_COMPONENT(HorizontalLayoutGroup);
DORVEK_COMPONENT(VerticalLayoutGroup);
DORVEK_COMPONENT(ContentSizeFitter);

// Absent keys keep their current values. A negative preferred size means no override, since
// ChildPreferred applies only values of zero or more.
void LayoutElement::ReadFields(const Json& f, TemplateLinker&) {
    preferredWidth = f.value("preferredWidth", preferredWidth);
    preferredHeight = f.value("preferredHeight", preferredHeight);
    flexibleWidth = f.value("flexibleWidth", flexibleWidth);
    flexibleHeight = f.value("flexibleHeight", flexibleHeight);
    ignoreLayout = f.value("ignoreLayout", ignoreLayout);
}

namespace {

// Shared by PreferredSize and Arrange so that both count the same children. A disabled
// LayoutElement cannot take its node out of the layout.
bool InLayout(Node& child) {
    if (!child.ActiveSelf() || !child.GetComponent<RectTransform>()) return false;
    auto* le = child.GetComponent<LayoutElement>();
    return !(le && le->IsActiveAndEnabled() && le->ignoreLayout);
}

}  // namespace

// Later sources override earlier ones: the current rectangle, then on controlled axes the nested
// group or graphic, then an enabled LayoutElement, which applies on uncontrolled axes too.
glm::vec2 LayoutGroup::ChildPreferred(Node& child, bool controlWidth, bool controlHeight) {
    auto* rt = child.GetComponent<RectTransform>();
    glm::vec2 size = rt ? rt->LocalRect().Size() : glm::vec2(0.0f);
    auto* le = child.GetComponent<LayoutElement>();
    if (controlWidth || controlHeight) {
        // -1 marks an axis without an answer. A nested group may answer 0, while a graphic's 0
        // means it has no preference, hence the different comparisons below.
        glm::vec2 pref(-1.0f);
        if (auto* group = child.GetComponent<LayoutGroup>()) pref = group->PreferredSize();
        if (auto* g = child.GetComponent<Graphic>()) {
            if (pref.x < 0 && g->PreferredWidth() > 0) pref.x = g->PreferredWidth();
            if (pref.y < 0 && g->PreferredHeight() > 0) pref.y = g->PreferredHeight();
        }
        if (controlWidth && pref.x >= 0) size.x = pref.x;
        if (controlHeight && pref.y >= 0) size.y = pref.y;
    }
    if (le && le->IsActiveAndEnabled()) {
        if (le->preferredWidth >= 0) size.x = le->preferredWidth;
        if (le->preferredHeight >= 0) size.y = le->preferredHeight;
    }
    return size;
}

// Sums sizes along the main axis and takes the largest across it. A column of heights 30, 40 and
// 50 with spacing 10 and padding 5 at top and bottom wants 120 + 20 + 10 = 150.
glm::vec2 LayoutGroup::PreferredSize() {
    const bool v = Vertical();
    float along = 0.0f, across = 0.0f;
    int n = 0;
    for (auto& c : GetNode().Children()) {
        if (!InLayout(*c)) continue;
        glm::vec2 p = ChildPreferred(*c, childControlWidth, childControlHeight);
        along += v ? p.y : p.x;
        across = std::max(across, v ? p.x : p.y);
        ++n;
    }
    // Without the test, an empty group would subtract one spacing.
    if (n > 1) along += spacing * float(n - 1);
    const float padAlong = v ? padding.top + padding.bottom : padding.left + padding.right;
    const float padAcross = v ? padding.left + padding.right : padding.top + padding.bottom;
    return v ? glm::vec2(across + padAcross, along + padAlong)
             : glm::vec2(along + padAlong, across + padAcross);
}

// Works in three passes: collect and measure the children, share out spare length along the main
// axis, then place them one after another from the top or left.
void LayoutGroup::Arrange(RectTransform& rect) {
    const bool v = Vertical();
    const Rect r = rect.LocalRect();
    // The buffers keep their capacity between calls. Measuring a nested group goes through
    // PreferredSize, which does not touch them, so they stay intact during the loops below.
    std::vector<Node*>& kids = kids_;
    kids.clear();
    for (auto& c : GetNode().Children())
        if (InLayout(*c)) kids.push_back(c.get());
    if (reverseArrangement) std::reverse(kids.begin(), kids.end());
    // Must precede the spacing sum, where size() - 1 would wrap around for an empty list.
    if (kids.empty()) return;
    const glm::vec2 inner(r.width - padding.left - padding.right, r.height - padding.top - padding.bottom);
    std::vector<glm::vec2>& sizes = sizes_;
    sizes.clear();
    float total = spacing * float(kids.size() - 1);
    float flexTotal = 0.0f;
    for (Node* k : kids) {
        sizes.push_back(ChildPreferred(*k, childControlWidth, childControlHeight));
        total += v ? sizes.back().y : sizes.back().x;
        auto* le = k->GetComponent<LayoutElement>();
        flexTotal += le ? (v ? le->flexibleHeight : le->flexibleWidth) : 0.0f;
    }
    const float avail = v ? inner.y : inner.x;
    const bool controlAlong = v ? childControlHeight : childControlWidth;
    const bool expandAlong = v ? childForceExpandHeight : childForceExpandWidth;
    const bool controlAcross = v ? childControlWidth : childControlHeight;
    const bool expandAcross = v ? childForceExpandWidth : childForceExpandHeight;
    // Children that need more than the available length are not shrunk; they keep their sizes and
    // run past the end.
    float extra = std::max(0.0f, avail - total);
    if (controlAlong && extra > 0.0f) {
        for (std::size_t i = 0; i < kids.size(); ++i) {
            auto* le = kids[i]->GetComponent<LayoutElement>();
            float flex = le ? (v ? le->flexibleHeight : le->flexibleWidth) : 0.0f;
            // Flexible weights win over equal expansion. With 100 spare, weights 1 and 3 receive
            // 25 and 75; with no weights and expansion on, two children receive 50 each. Once any
            // weight exists, a child with weight 0 gets nothing.
            float share = flexTotal > 0.0f ? extra * flex / flexTotal
                                           : (expandAlong ? extra / float(kids.size()) : 0.0f);
            (v ? sizes[i].y : sizes[i].x) += share;
        }
        // Length given to the children must not also shift them through the alignment below.
        extra = (flexTotal > 0.0f || expandAlong) ? 0.0f : extra;
    }
    // The alignment counts through a 3x3 grid row by row: 5 is row 1, column 2, which gives 0.5
    // vertically and 1 horizontally.
    const int a = int(childAlignment);
    const float alignAlong = v ? float(a / 3) * 0.5f : float(a % 3) * 0.5f;  // 0 start, 0.5 middle, 1 end
    const float alignAcross = v ? float(a % 3) * 0.5f : float(a / 3) * 0.5f;
    float cursor = (expandAlong && !controlAlong && kids.size() > 0) ? 0.0f : extra * alignAlong;
    // Expansion without size control widens the gaps instead of the children: 60 spare over three
    // children adds 30 to each of the two gaps. A single child has no gap, so the next line
    // centres it.
    const float gapExtra =
        (expandAlong && !controlAlong && kids.size() > 1) ? extra / float(kids.size() - 1) : 0.0f;
    if (expandAlong && !controlAlong && kids.size() == 1) cursor = extra * 0.5f;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        auto* crt = kids[i]->GetComponent<RectTransform>();
        glm::vec2 size = sizes[i];
        const float acrossAvail = v ? inner.x : inner.y;
        if (controlAcross && expandAcross) (v ? size.x : size.y) = acrossAvail;
        const glm::vec3 sc = kids[i]->GetTransform().LocalScale();
        const glm::vec2 scaled = size * glm::vec2(sc.x, sc.y);
        const float acrossOffset = (acrossAvail - (v ? scaled.x : scaled.y)) * alignAcross;
        // Children are placed from the top-left corner of the padded area (y grows downwards here).
        glm::vec2 topLeft;
        if (v)
            topLeft = glm::vec2(padding.left + acrossOffset, padding.top + cursor);
        else
            topLeft = glm::vec2(padding.left + cursor, padding.top + acrossOffset);
        // Anchoring both corners to the parent's top-left lets the lines below treat SizeDelta as
        // the child's full size and the position as an offset from that corner.
        crt->SetAnchors(glm::vec2(0.0f, 1.0f), glm::vec2(0.0f, 1.0f));
        const glm::vec2 pivot = crt->Pivot();
        if (controlAlong || controlAcross) {
            glm::vec2 sd = crt->SizeDelta();
            if (childControlWidth) sd.x = size.x;
            if (childControlHeight) sd.y = size.y;
            if (controlAcross && expandAcross) (v ? sd.x : sd.y) = v ? size.x : size.y;
            crt->SetSizeDelta(sd);
        }
        const glm::vec2 actual = crt->SizeDelta() * glm::vec2(sc.x, sc.y);
        // Converts the top-left corner to the pivot's position and flips y, which grows upwards
        // for the transform. A 100x40 child at top-left (10, 20) with a centred pivot lands at
        // (60, -40).
        crt->SetAnchoredPosition(
            glm::vec2(topLeft.x + pivot.x * actual.x, -(topLeft.y + (1.0f - pivot.y) * actual.y)));
        // Advances by the size actually written, including the child's local scale, so that the
        // next child starts after what is shown.
        cursor += (v ? actual.y : actual.x) + spacing + gapExtra;
    }
}

void LayoutGroup::ReadFields(const Json& f, TemplateLinker&) {
    if (f.contains("padding")) {
        const Json& p = f["padding"];
        // One number pads the four sides equally; an array must have exactly four entries, and
        // other forms leave the padding as it was.
        if (p.is_number()) {
            float x = p.get<float>();
            padding = {x, x, x, x};
        } else if (p.is_array() && p.size() == 4) {
            padding = {p[0].get<float>(), p[1].get<float>(), p[2].get<float>(), p[3].get<float>()};
        }
    }
    spacing = f.value("spacing", spacing);
    if (f.contains("childAlignment") && f["childAlignment"].is_string())
        childAlignment = Text::ParseAnchor(f["childAlignment"].get<std::string>(), childAlignment);
    childControlWidth = f.value("childControlWidth", childControlWidth);
    childControlHeight = f.value("childControlHeight", childControlHeight);
    childForceExpandWidth = f.value("childForceExpandWidth", childForceExpandWidth);
    childForceExpandHeight = f.value("childForceExpandHeight", childForceExpandHeight);
    reverseArrangement = f.value("reverseArrangement", reverseArrangement);
}

void ContentSizeFitter::Fit(RectTransform& rect) {
    if (horizontalFit == FitMode::Unconstrained && verticalFit == FitMode::Unconstrained) return;
    // Stays -1 when the node has neither a group nor a graphic, which leaves the rectangle
    // unchanged. A group takes precedence over a graphic on the same node.
    glm::vec2 pref(-1.0f);
    if (auto* group = GetNode().GetComponent<LayoutGroup>()) {
        pref = group->PreferredSize();
    } else if (auto* g = GetNode().GetComponent<Graphic>()) {
        pref = glm::vec2(g->PreferredWidth(), g->PreferredHeight());
    }
    if (horizontalFit == FitMode::PreferredSize && pref.x >= 0)
        rect.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, pref.x);
    if (verticalFit == FitMode::PreferredSize && pref.y >= 0)
        rect.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, pref.y);
}

void ContentSizeFitter::ReadFields(const Json& f, TemplateLinker&) {
    // Only this exact word changes the mode; an absent or different value keeps the current one.
    if (f.value("horizontalFit", std::string()) == "PreferredSize") horizontalFit = FitMode::PreferredSize;
    if (f.value("verticalFit", std::string()) == "PreferredSize") verticalFit = FitMode::PreferredSize;
}

}  // namespace engine
