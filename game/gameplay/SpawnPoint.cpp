/*
 * Keeps the enabled spawn points of the current space and picks start poses from them. Points add
 * and remove themselves as they are enabled and disabled, and that shared list serves Find,
 * Choose, Validate and Get. A point offers either explicit slots or, when it has none, a random
 * spot in a square around itself.
 */
#include "game/gameplay/SpawnPoint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Space.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Transform.h"

namespace game {

DORVEK_COMPONENT(SpawnPoint);

namespace {
// The points of the current space's playground (each room of the bot host has its own).
std::vector<SpawnPoint*>& Points() {
    // A type of its own keys the per-space storage, so it cannot be shared with some other vector
    // of spawn points.
    struct Enabled : std::vector<SpawnPoint*> {};
    return engine::Space::Current().Local<Enabled>();
}
}  // namespace

// Accepts an index or an exact, case-sensitive name. A missing key gives the fallback silently; an
// out-of-range index, an unknown name or another JSON type also logs an error.
MissionType ReadMissionType(const engine::Json& fields, const char* key, MissionType fallback) {
    if (!fields.contains(key)) return fallback;
    const auto& v = fields[key];
    if (v.is_number_integer()) {
        const int n = v.get<int>();
        if (n >= 0 && n < MissionTypeCount) return static_cast<MissionType>(n);
    } else if (v.is_string()) {
        const std::string name = v.get<std::string>();
        for (int i = 0; i < MissionTypeCount; ++i)
            if (MissionTypeName(static_cast<MissionType>(i)) == name) return static_cast<MissionType>(i);
    }
    engine::Log::Error("[Playground] unknown mission type in field \"" + std::string(key) + "\"");
    return fallback;
}

// This is the live list, not a copy: enabling or disabling a point while iterating over it
// invalidates the iterators.
const std::vector<SpawnPoint*>& SpawnPoint::all() {
    return Points();
}

void SpawnPoint::OnEnable() {
    Points().push_back(this);
}

void SpawnPoint::OnDisable() {
    std::erase(Points(), this);
}

void SpawnPoint::ReadFields(const engine::Json& f, engine::TemplateLinker&) {
    missionType = ReadMissionType(f, "missionType", missionType);
    range = std::max(0, f.value("range", range));
    // Reading again replaces the earlier slots instead of adding to them.
    slots.clear();
    if (f.contains("slots") && f["slots"].is_array()) {
        for (const auto& s : f["slots"]) {
            // A torn entry is skipped, not read as the origin: a car there would land on the point.
            if (!s.is_array() || s.size() < 3 || !s[0].is_number() || !s[1].is_number() ||
                !s[2].is_number()) {
                engine::Log::Error("[Playground] a spawn place is not [x, y, z, yaw]: skipped");
                continue;
            }
            const float yaw = s.size() > 3 && s[3].is_number() ? s[3].get<float>() : 0.0f;
            slots.emplace_back(s[0].get<float>(), s[1].get<float>(), s[2].get<float>(), yaw);
        }
    }
}

// Slots are local to the point and yaw is in degrees. For a point at (10, 0, 5) turned 90 degrees
// about Y, slot (0, 0, 2, 0) lands at (12, 0, 5). The node's scale is not applied.
std::vector<SpawnPoint::Place> SpawnPoint::Places() const {
    std::vector<Place> places;
    places.reserve(slots.size());
    const auto& t = GetTransform();
    for (const glm::vec4& s : slots) {
        Place p;
        p.position = t.Position() + t.Rotation() * glm::vec3(s);
        p.rotation = t.Rotation() * glm::angleAxis(glm::radians(s.w), glm::vec3(0.0f, 1.0f, 0.0f));
        places.push_back(p);
    }
    return places;
}

// With several points of one type, the one enabled first wins.
SpawnPoint* SpawnPoint::Find(MissionType type) {
    for (SpawnPoint* p : Points())
        if (p->missionType == type) return p;
    return nullptr;
}

SpawnPoint* SpawnPoint::Choose(MissionType type) {
    if (SpawnPoint* p = Find(type)) return p;
    const auto& points = Points();
    if (points.empty()) return nullptr;
    // The modulo keeps the draw inside the list: 57 with 4 points picks index 1.
    return points[static_cast<std::size_t>(engine::Random::Range(0, 100)) % points.size()];
}

// True means the position has left the start square; height is ignored. With range 5 around the
// origin, (6, 0, 0) gives true and (5, 0, 5) false. With no points at all the answer is true.
bool SpawnPoint::Validate(MissionType type, const glm::vec3& position) {
    // Only the mission's own start counts: a random fallback point would make the answer a coin toss.
    SpawnPoint* p = Find(type);
    if (p == nullptr) p = Points().empty() ? nullptr : Points().front();
    if (p == nullptr) return true;
    const glm::vec3 c = p->GetTransform().Position();
    const float r = static_cast<float>(p->range);
    return std::abs(position.x - c.x) > r || std::abs(position.z - c.z) > r;
}

// On false, position and rotation are left untouched, so callers must check the result.
bool SpawnPoint::Get(MissionType type, glm::vec3& position, glm::quat& rotation) {
    SpawnPoint* p = Choose(type);
    if (p == nullptr) {
        engine::Log::Error("[Playground] the scene has no spawn point");
        return false;
    }
    if (!p->slots.empty()) {
        const auto places = p->Places();
        const auto& place =
            places[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(places.size())))];
        position = place.position;
        rotation = place.rotation;
        return true;
    }
    const glm::vec3 c = p->GetTransform().Position();
    const int r = p->range;
    // Offsets are whole numbers no larger than the range, which keeps the spot inside the square
    // Validate tests. Range 0 uses the point itself.
    const int dx = r > 0 ? engine::Random::Range(-r, r) : 0;
    const int dz = r > 0 ? engine::Random::Range(-r, r) : 0;
    position = glm::vec3(c.x + static_cast<float>(dx), c.y, c.z + static_cast<float>(dz));
    rotation = p->GetTransform().Rotation();
    return true;
}

}  // namespace game
