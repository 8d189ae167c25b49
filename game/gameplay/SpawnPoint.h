#pragma once
// Where cars enter the playground for a mission. The enabled points are kept in the order they were
// enabled; the first one of a mission is that mission's start. A car counts as "at the start" while it
// is inside the square of half-side `range` around it, so the reset and go-to buttons leave it alone.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "game/gameplay/MissionType.h"

namespace game {

class SpawnPoint : public engine::Component {
  public:
    MissionType missionType = MissionType::Free;
    std::int32_t range = 5;

    static const std::vector<SpawnPoint*>& all();

    // False while `position` is inside the chosen point's square (the car is at the start already);
    // true when it lies outside it in x or in z, or when there is no spawn point at all.
    static bool Validate(MissionType missionType, const glm::vec3& position);
    // A placement near the chosen point (x and z shifted by whole numbers in [-range, range - 1]) and its
    // rotation; false (logged) when the scene has no spawn point.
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
