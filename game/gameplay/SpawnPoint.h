#pragma once
// Where cars enter the playground for a mission. The enabled points are kept in the order they were
// enabled; the first one of a mission is that mission's start. A car counts as "at the start" while it
// is inside the square of half-side `range` around it, so the reset and go-to buttons leave it alone.
// A start authored for a full room lists its places (`slots`, front row first, each clear of the
// others by a car's length and more); one without places draws from its square.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "game/records/MissionType.h"

namespace game {

class SpawnPoint : public engine::Component {
  public:
    MissionType missionType = MissionType::Free;
    std::int32_t range = 5;
    // Places in the point's frame: offset (x right, y up, z ahead) and, in w, a turn in degrees from
    // the point's heading.
    std::vector<glm::vec4> slots;

    struct Place {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    // Every place of this point in the world, in its authored order (empty without slots).
    std::vector<Place> Places() const;

    static const std::vector<SpawnPoint*>& all();

    // False while `position` is inside the chosen point's square (the car is at the start already);
    // true when it lies outside it in x or in z, or when there is no spawn point at all.
    static bool Validate(MissionType missionType, const glm::vec3& position);
    // One of the chosen point's places at random, else a placement near it (x and z shifted by whole
    // numbers in [-range, range - 1]) and its rotation; false (logged) when the scene has no spawn point.
    static bool Get(MissionType missionType, glm::vec3& position, glm::quat& rotation);
    // The first point of the mission, else one picked at random; nullptr without any point.
    static SpawnPoint* Choose(MissionType missionType);
    // The first point of exactly this mission, or nullptr.
    static SpawnPoint* Find(MissionType missionType);

    void OnEnable() override;
    void OnDisable() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

// Reads a mission type field: a name ("Soccer") or a number; `fallback` for anything else.
MissionType ReadMissionType(const engine::Json& fields, const char* key, MissionType fallback);

}  // namespace game
