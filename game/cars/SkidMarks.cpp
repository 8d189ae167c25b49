/*
 * Draws tyre marks from a fixed pool of line strips shared by all callers under one parent. Slide
 * finds the open strip of its track or takes one from the pool, adds a point once the wheel has
 * moved far enough and repaints the strip. OnLateUpdate closes strips that got no Slide since its
 * last pass, ages and fades the closed ones and empties them for reuse. The touched flag links the
 * two, so a sliding wheel has to call Slide before the late update of each frame.
 */
#include "game/cars/SkidMarks.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace game {

DORVEK_COMPONENT(SkidMarks);

namespace {
constexpr const char* kNodeName = "SkidMarks";
// Rubber on asphalt: nearly black, never fully opaque so the road's grain shows through.
constexpr glm::vec3 kRubber{0.035f, 0.035f, 0.04f};
constexpr float kMostAlpha = 0.6f;
// Lifted off the surface so the strip never fights the road for depth.
constexpr float kLift = 0.025f;
}  // namespace

SkidMarks& SkidMarks::Under(engine::Node& parent) {
    if (engine::Node* n = parent.Find(kNodeName))
        if (auto* marks = n->GetComponent<SkidMarks>()) return *marks;
    engine::Node* n = engine::Node::Create(kNodeName, &parent).get();
    return *n->AddComponent<SkidMarks>();
}

void SkidMarks::OnCreate() {
    for (int i = 0; i < kMarks; ++i) {
        engine::Node* n = engine::Node::Create("Mark", &GetNode()).get();
        auto* line = n->AddComponent<engine::LineRenderer>();
        line->flat = true;
        line->startWidth = line->endWidth = kWidth;
        // Slide moves on to another strip at kPoints, so this capacity is never outgrown, and
        // clear() keeps it for the next use.
        line->positions.reserve(kPoints);
        marks_[std::size_t(i)].line = engine::HandleOf(line);
    }
}

int SkidMarks::OpenMarkFor(std::uintptr_t track) {
    for (int i = 0; i < kMarks; ++i)
        if (marks_[std::size_t(i)].open && marks_[std::size_t(i)].track == track) return i;
    return -1;
}

int SkidMarks::TakeMark() {
    // An empty strip first, then the one closed longest ago, then (all in use) the oldest open one.
    int best = -1;
    for (int i = 0; i < kMarks; ++i) {
        const Mark& m = marks_[std::size_t(i)];
        auto* line = m.line.Get();
        if (line != nullptr && line->positions.empty() && !m.open) return i;
        if (best < 0) {
            best = i;
            continue;
        }
        const Mark& b = marks_[std::size_t(best)];
        // Closed beats open; two closed strips compare by greater age, two open ones by smaller
        // serial. A strip closed 20 s ago wins over one closed 5 s ago and over every open one.
        if (m.open != b.open ? !m.open : (m.open ? m.started < b.started : m.age > b.age)) best = i;
    }
    return best;
}

void SkidMarks::Slide(std::uintptr_t track, glm::vec3 point, glm::vec3 normal, float strength) {
    const glm::vec3 p = point + normal * kLift;
    int i = OpenMarkFor(track);
    if (i >= 0) {
        auto* line = marks_[std::size_t(i)].line.Get();
        if (line != nullptr && int(line->positions.size()) >= kPoints) {
            // Full: close it and carry on in a fresh strip from its last point, so the mark is unbroken.
            const glm::vec3 last = line->positions.back();
            // Copied by value, like the point above, because TakeMark can return the very strip
            // closed here when all the others are open.
            const float carried = marks_[std::size_t(i)].strength;
            marks_[std::size_t(i)].open = false;
            marks_[std::size_t(i)].age = 0.0f;
            i = TakeMark();
            Mark& next = marks_[std::size_t(i)];
            if (auto* l = next.line.Get()) {
                l->positions.clear();
                l->positions.push_back(last);
            }
            next.open = true;
            next.track = track;
            next.age = 0.0f;
            next.strength = carried;
            next.started = serial_++;
        }
    } else {
        i = TakeMark();
        Mark& m = marks_[std::size_t(i)];
        if (auto* l = m.line.Get()) l->positions.clear();
        m.open = true;
        // An open strip taken from another wheel changes track here, so that wheel's next Slide
        // finds none and takes another strip.
        m.track = track;
        m.age = 0.0f;
        m.strength = 0.0f;
        m.started = serial_++;
    }
    Mark& m = marks_[std::size_t(i)];
    m.touched = true;
    // A harder slide shows at once, while an easier one eases in by 2% per call: from 1 with input
    // 0.5 it goes 0.98, 0.96 and so on down to 0.5.
    m.strength = std::max(m.strength * 0.98f, std::clamp(strength, 0.0f, 1.0f));
    auto* line = m.line.Get();
    if (line == nullptr) return;
    if (line->positions.empty() || glm::length(p - line->positions.back()) >= kSpacing)
        line->positions.push_back(p);
    Paint(m);
}

void SkidMarks::Paint(Mark& m) {
    auto* line = m.line.Get();
    if (line == nullptr) return;
    float fade = 1.0f;
    if (!m.open && m.age > kHoldSeconds) fade = std::max(0.0f, 1.0f - (m.age - kHoldSeconds) / kFadeSeconds);
    // For a closed strip at strength 1 and age 29 s, fade is 1 - 4/8 = 0.5 and alpha 0.3; an
    // unfaded strip at strength 0 still has 0.21.
    const float a = kMostAlpha * (0.35f + 0.65f * m.strength) * fade;
    line->startColor = line->endColor = glm::vec4(kRubber, a);
}

void SkidMarks::OnLateUpdate() {
    const float dt = engine::Time::DeltaTime();
    for (Mark& m : marks_) {
        auto* line = m.line.Get();
        if (line == nullptr || line->positions.empty()) continue;
        if (m.open) {
            // A wheel that stopped sliding since the last frame ends its strip here.
            if (!m.touched) {
                m.open = false;
                m.age = 0.0f;
            }
            m.touched = false;
            continue;
        }
        m.age += dt;
        if (m.age >= kHoldSeconds + kFadeSeconds) {
            line->positions.clear();
            continue;
        }
        // Until the hold time ends the colour of a closed strip does not change, so no repaint is
        // needed.
        if (m.age > kHoldSeconds) Paint(m);
    }
}

// A single point makes no strip, so a mark counts from its second point on.
int SkidMarks::VisibleMarks() const {
    int n = 0;
    for (const Mark& m : marks_)
        if (auto* line = m.line.Get(); line != nullptr && line->positions.size() >= 2) ++n;
    return n;
}

int SkidMarks::PointsIn(int mark) const {
    if (mark < 0 || mark >= kMarks) return 0;
    auto* line = marks_[std::size_t(mark)].line.Get();
    return line ? int(line->positions.size()) : 0;
}

float SkidMarks::AlphaOf(int mark) const {
    if (mark < 0 || mark >= kMarks) return 0.0f;
    auto* line = marks_[std::size_t(mark)].line.Get();
    return line ? line->startColor.a : 0.0f;
}

}  // namespace game
