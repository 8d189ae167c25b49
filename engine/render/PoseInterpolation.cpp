#include "engine/render/PoseInterpolation.h"

#include <glm/gtc/matrix_transform.hpp>
#include <memory_resource>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Space.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {

struct Entry {
    glm::vec3 previousPosition{0.0f}, position{0.0f};
    glm::quat previousRotation{1, 0, 0, 0}, rotation{1, 0, 0, 0};
    long long previousStep = -1, step = -1;
};

struct State {
    // Bodies come and go (one that falls asleep is pruned, and returns when it wakes): the entries'
    // nodes come from a pool that keeps what pruned ones gave back, so a steady step allocates nothing.
    std::pmr::unsynchronized_pool_resource pool;
    std::pmr::unordered_map<const Node*, Entry> entries{&pool};
    long long lastStep = -1;
    long long prunedAt = 0;
    bool enabled = true;
};

State& S() {
    return Space::Current().Local<State>();
}

constexpr long long kPruneEvery = 50;

glm::mat4 Pose(const glm::vec3& p, const glm::quat& r) {
    return glm::translate(glm::mat4(1.0f), p) * glm::mat4_cast(r);
}

// The entry of `node` when it was recorded in the last step right after the one before.
const Entry* Live(const Node& node) {
    auto& s = S();
    auto it = s.entries.find(&node);
    if (it == s.entries.end()) return nullptr;
    const Entry& e = it->second;
    // A gap breaks the pair: a body recorded at steps 7 and 9 has previousStep 7, not 8, and is
    // drawn unblended.
    if (e.step != s.lastStep || e.previousStep != e.step - 1) return nullptr;
    return &e;
}

bool DrawnPose(const Node& body, const Entry& e, glm::vec3& p, glm::quat& r) {
    if (glm::length(e.position - e.previousPosition) > PoseInterpolation::kTeleportDistance) return false;
    // Moved by code since the step: draw it where it now is.
    const auto& t = body.GetTransform();
    if (glm::length(t.Position() - e.position) > 1e-4f) return false;
    const float a = Engine::FixedStepFraction();
    p = glm::mix(e.previousPosition, e.position, a);
    r = glm::slerp(e.previousRotation, e.rotation, a);
    return true;
}

}  // namespace

void PoseInterpolation::Record(const Node& node, long long step, const glm::vec3& position,
                               const glm::quat& rotation) {
    auto& s = S();
    s.lastStep = step;
    auto [it, inserted] = s.entries.try_emplace(&node);
    Entry& e = it->second;
    // A second call within one step replaces just the current pose. A first recording uses the
    // same pose twice and claims step - 1, so the body counts as live at once and blends to where
    // it stands.
    if (inserted || e.step != step) {
        e.previousPosition = inserted ? position : e.position;
        e.previousRotation = inserted ? rotation : e.rotation;
        e.previousStep = inserted ? step - 1 : e.step;
    }
    e.position = position;
    e.rotation = rotation;
    e.step = step;
    if (step - s.prunedAt >= kPruneEvery) {
        // Bodies that stopped being recorded (removed, destroyed) leave.
        std::erase_if(s.entries, [&](const auto& kv) { return kv.second.step < step - 1; });
        s.prunedAt = step;
    }
}

bool PoseInterpolation::Correction(const Node& node, glm::mat4& correction) {
    auto& s = S();
    if (!s.enabled || s.entries.empty()) return false;
    for (const Node* n = &node; n; n = n->Parent()) {
        const Entry* e = Live(*n);
        if (!e) continue;
        glm::vec3 p;
        glm::quat r;
        // The nearest live body decides; going on to a farther one would apply the wrong motion.
        if (!DrawnPose(*n, *e, p, r)) return false;
        // Undoes the step pose, then applies the drawn one. Without rotation, a body at x = 10
        // drawn at 9.5 takes a child from x = 12 to 11.5.
        correction = Pose(p, r) * glm::inverse(Pose(e->position, e->rotation));
        return true;
    }
    return false;
}

glm::mat4 PoseInterpolation::DrawMatrix(const Node& node) {
    const glm::mat4 world = node.GetTransform().LocalToWorld();
    glm::mat4 c;
    return Correction(node, c) ? c * world : world;
}

void PoseInterpolation::DrawPose(const Node& node, glm::vec3& position, glm::quat& rotation) {
    const auto& t = node.GetTransform();
    position = t.Position();
    rotation = t.Rotation();
    glm::mat4 c;
    if (!Correction(node, c)) return;
    position = glm::vec3(c * glm::vec4(position, 1.0f));
    rotation = glm::normalize(glm::quat_cast(glm::mat3(c)) * rotation);
}

void PoseInterpolation::SetEnabled(bool enabled) {
    S().enabled = enabled;
}
bool PoseInterpolation::Enabled() {
    return S().enabled;
}
void PoseInterpolation::Clear() {
    auto& s = S();
    s.entries.clear();
    s.lastStep = -1;
    // If steps count from 0 again, an old value here would hold pruning back until they caught up.
    s.prunedAt = 0;
}

}  // namespace engine
