/*
 * Turns per-mode tables of control slots into positions on the canvas. EffectiveScale shrinks the
 * player's size until Fits accepts the default layout, and Place then uses that one size for
 * default and moved controls alike. StoredFraction is the way back, from a dragged position to the
 * fraction Place reads. NearestFree and Lift work on finished boxes, to find a free spot for one
 * control or to raise a box above the controls.
 */
#include "game/gameplay/DrivingLayout.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace game {

namespace {
using Slot = DrivingLayout::Slot;

// Landscape: the left thumb steers in the bottom-left corner, the right thumb works the pedals in
// the bottom-right one with nitro and the hand brake above them. With tilt the left thumb brakes.
constexpr Slot kLandscapeButtons[] = {
    {"Left", false, {104, 104}, {160, 160}},    {"Right", false, {284, 104}, {160, 160}},
    {"Throttle", true, {109, 120}, {170, 192}}, {"Brake", true, {289, 104}, {150, 160}},
    {"Boost", true, {109, 272}, {170, 96}},     {"Handbrake", true, {289, 256}, {150, 96}},
};
constexpr Slot kLandscapeWheel[] = {
    {"Wheel", false, {129, 129}, {210, 210}},   {"Throttle", true, {109, 120}, {170, 192}},
    {"Brake", true, {289, 104}, {150, 160}},    {"Boost", true, {109, 272}, {170, 96}},
    {"Handbrake", true, {289, 256}, {150, 96}},
};
constexpr Slot kLandscapeTilt[] = {
    {"Brake", false, {109, 120}, {170, 192}},
    {"Throttle", true, {109, 120}, {170, 192}},
    {"Handbrake", true, {289, 104}, {150, 160}},
    {"Boost", true, {109, 272}, {170, 96}},
};
// Portrait: the screen is narrow, so the pedals stand one above the other on the right and the
// hand brake (with buttons, nitro too) sits above the steering.
constexpr Slot kPortraitButtons[] = {
    {"Left", false, {96, 104}, {160, 160}},     {"Right", false, {268, 104}, {160, 160}},
    {"Throttle", true, {101, 120}, {170, 192}}, {"Brake", true, {101, 308}, {170, 160}},
    {"Boost", false, {268, 244}, {160, 96}},    {"Handbrake", false, {96, 244}, {160, 96}},
};
// At size 1 the wheel ends 234 units from the left and the throttle begins 186 from the right, so
// a canvas narrower than 420 forces a smaller size.
constexpr Slot kPortraitWheel[] = {
    {"Wheel", false, {129, 129}, {210, 210}},   {"Throttle", true, {101, 120}, {170, 192}},
    {"Brake", true, {101, 308}, {170, 160}},    {"Boost", true, {101, 444}, {170, 96}},
    {"Handbrake", false, {96, 300}, {160, 96}},
};
constexpr Slot kPortraitTilt[] = {
    {"Brake", false, {101, 120}, {170, 192}},
    {"Throttle", true, {101, 120}, {170, 192}},
    {"Handbrake", false, {101, 272}, {170, 96}},
    {"Boost", true, {101, 272}, {170, 96}},
};

glm::vec2 DefaultCentre(const Slot& slot, float s, glm::vec2 canvas) {
    // The corner distance scales along with the control: the landscape throttle, 109 from the
    // right, is centred at x 1171 on a 1280 canvas at size 1 and at 1225.5 at size 0.5.
    const glm::vec2 c = slot.centre * s;
    return {slot.fromRight ? canvas.x - c.x : c.x, c.y};
}

// Under the mirror the steering buttons trade places, so the left arrow stays on the left of the
// pair: a plain flip would put it on the outside right.
const Slot& PlaceOf(const Slot& slot, std::span<const Slot> slots, bool mirror) {
    if (!mirror) return slot;
    const std::string_view name = slot.control;
    const std::string_view partner = name == "Left" ? "Right" : name == "Right" ? "Left" : "";
    if (partner.empty()) return slot;
    for (const Slot& other : slots)
        if (partner == other.control) return other;
    return slot;
}

glm::vec2 Mirrored(glm::vec2 p, glm::vec2 canvas, bool mirror) {
    return mirror ? glm::vec2(canvas.x - p.x, p.y) : p;
}

engine::Rect Box(glm::vec2 centre, glm::vec2 size) {
    return {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y};
}

glm::vec2 OnScreen(glm::vec2 centre, glm::vec2 scaledSize, glm::vec2 canvas) {
    // Capping the half size at half the canvas keeps the lower clamp bound from passing the upper
    // one; a control larger than the canvas ends up centred.
    const glm::vec2 half = glm::min(scaledSize * 0.5f, canvas * 0.5f);
    return glm::clamp(centre, half, canvas - half);
}

// Tests the default layout at size s and ignores the moved controls, so dragging a control does
// not change the common size. Controls may touch each other, but must stay kGap away from the
// fixed parts.
bool Fits(const DrivingLayout::Input& in, float s) {
    const auto slots = DrivingLayout::Defaults(in.mode, in.Portrait());
    std::vector<engine::Rect> boxes;
    boxes.reserve(slots.size());
    for (const Slot& slot : slots) {
        const engine::Rect b =
            Box(Mirrored(DefaultCentre(PlaceOf(slot, slots, in.mirror), s, in.canvas), in.canvas, in.mirror),
                slot.size * s);
        if (b.x < 0.0f || b.y < 0.0f || b.x + b.width > in.canvas.x || b.y + b.height > in.canvas.y)
            return false;
        // Comparing with the boxes accepted so far is enough, since each pair meets once, when its
        // later member is placed.
        for (const engine::Rect& other : boxes)
            if (DrivingLayout::Overlap(b, other)) return false;
        for (const engine::Rect& fixed : in.keepClear)
            if (DrivingLayout::Overlap(b, fixed, DrivingLayout::kGap)) return false;
        boxes.push_back(b);
    }
    return true;
}
}  // namespace

engine::Rect DrivingLayout::Placed::Bounds() const {
    return Box(centre, size * scale);
}

// The comparisons are strict, so boxes exactly `gap` apart do not overlap. Lift and NearestFree
// rely on this: a box placed just kGap away counts as clear.
bool DrivingLayout::Overlap(const engine::Rect& a, const engine::Rect& b, float gap) {
    return a.x < b.x + b.width + gap && b.x < a.x + a.width + gap && a.y < b.y + b.height + gap &&
           b.y < a.y + a.height + gap;
}

std::span<const Slot> DrivingLayout::Defaults(SteeringMode mode, bool portrait) {
    switch (mode) {
        case SteeringMode::Wheel:
            return portrait ? std::span<const Slot>(kPortraitWheel) : std::span<const Slot>(kLandscapeWheel);
        case SteeringMode::Tilt:
            return portrait ? std::span<const Slot>(kPortraitTilt) : std::span<const Slot>(kLandscapeTilt);
        case SteeringMode::Buttons:
            break;
    }
    return portrait ? std::span<const Slot>(kPortraitButtons) : std::span<const Slot>(kLandscapeButtons);
}

float DrivingLayout::EffectiveScale(const Input& in) {
    // A NaN would pass through the clamp and fail every later comparison, so a scale that is not
    // finite becomes 1 first.
    const float wish = std::clamp(std::isfinite(in.scale) ? in.scale : 1.0f, ControlSettings::kMinScale,
                                  ControlSettings::kMaxScale);
    // Sizes go down from the wish in kScaleStep steps, such as 1, 0.95, 0.9, and the first that
    // fits wins. The 0.001 margin keeps rounding in the repeated subtraction from skipping the
    // minimum.
    for (float s = wish; s > ControlSettings::kMinScale - 0.001f; s -= kScaleStep)
        if (Fits(in, s)) return s;
    // Nothing fits (a tiny screen): the smallest size, overlapping as little as it can.
    return std::min(wish, ControlSettings::kMinScale);
}

std::vector<DrivingLayout::Placed> DrivingLayout::Place(const Input& in) {
    const float s = EffectiveScale(in);
    std::vector<Placed> out;
    const auto slots = Defaults(in.mode, in.Portrait());
    for (const Slot& slot : slots) {
        Placed p{slot.control, {}, slot.size, s, false};
        const auto moved = in.moved.find(slot.control);
        glm::vec2 centre;
        if (moved != in.moved.end()) {
            // Moved controls are stored as right-handed fractions and do not trade places as the
            // default arrows do: 0.25 of a 1280 canvas is 320, which the mirror below turns into
            // 960.
            centre = moved->second * in.canvas;
            p.moved = true;
        } else {
            centre = DefaultCentre(PlaceOf(slot, slots, in.mirror), s, in.canvas);
        }
        // Clamping comes last, at the size really used, so a position saved on a differently
        // shaped screen still ends up fully visible.
        p.centre = OnScreen(Mirrored(centre, in.canvas, in.mirror), slot.size * s, in.canvas);
        out.push_back(std::move(p));
    }
    return out;
}

// Undoes Place: under the mirror a centre at x 960 on a 1280 canvas goes back to 320 and is kept
// as 0.25. It must use the same effective scale as Place, or the edge clamp would differ.
glm::vec2 DrivingLayout::StoredFraction(glm::vec2 centre, glm::vec2 size, const Input& in) {
    const glm::vec2 held = OnScreen(centre, size * EffectiveScale(in), in.canvas);
    // The minimum of 1 avoids dividing by zero on an empty canvas.
    const glm::vec2 canvas = glm::max(in.canvas, glm::vec2(1.0f));
    return Mirrored(held, in.canvas, in.mirror) / canvas;
}

glm::vec2 DrivingLayout::NearestFree(glm::vec2 centre, glm::vec2 scaledSize,
                                     const std::vector<engine::Rect>& obstacles, glm::vec2 canvas) {
    const auto freeAt = [&](glm::vec2 c) {
        const engine::Rect b = Box(c, scaledSize);
        for (const engine::Rect& o : obstacles)
            if (Overlap(b, o, kGap)) return false;
        return true;
    };
    const glm::vec2 start = OnScreen(centre, scaledSize, canvas);
    if (freeAt(start)) return start;
    constexpr float kStep = 8.0f;
    constexpr int kDirections = 24;
    const float reach = std::max(canvas.x, canvas.y);
    // Rings grow by 8 units with a candidate every 15 degrees, so the result is the nearest to
    // within that grid, not exactly.
    for (float r = kStep; r <= reach; r += kStep)
        for (int i = 0; i < kDirections; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / kDirections;
            const glm::vec2 c = start + glm::vec2(std::cos(a), std::sin(a)) * r;
            // A candidate that clamping would shift is skipped, because its clamped place would no
            // longer lie on this ring.
            if (OnScreen(c, scaledSize, canvas) == c && freeAt(c)) return c;
        }
    // Nothing is free: the caller gets the centre held on the screen, which still overlaps
    // something, so a result is not proof of a clear spot.
    return start;
}

float DrivingLayout::Lift(const engine::Rect& box, const std::vector<Placed>& placed) {
    engine::Rect moved = box;
    // Each rise can uncover a new overlap higher up; a few passes settle it.
    for (std::size_t pass = 0; pass <= placed.size(); ++pass) {
        bool changed = false;
        for (const Placed& p : placed) {
            const engine::Rect b = p.Bounds();
            if (!Overlap(moved, b)) continue;
            // A box at y 100 over the landscape pedals clears the throttle (top 216) at 224, then
            // meets nitro (224 to 320) and rises to 328, a lift of 228. Boxes only go up, so the
            // passes cannot swing back and forth.
            moved.y = b.y + b.height + kGap;
            changed = true;
        }
        if (!changed) break;
    }
    return moved.y - box.y;
}

}  // namespace game
