#pragma once
// A ghost on a checkpoint road: a car from the factory that only shows a recorded run. Its physics is
// switched off (no body, no collider, no joint, no wheels' rays, no engine), so it collides with
// nothing, pushes nothing and passes no checkpoint, and every material is drawn see-through. It waits
// at the record's first pose until Play, then follows the record, interpolating between its samples,
// and stays at the last pose when the record ends.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Component.h"
#include "server/common/GhostRecord.h"

namespace game {

class GhostCar : public engine::Component {
  public:
    static constexpr float kAlpha = 0.35f;

    struct Pose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    // Where the record has the car `seconds` after its first sample: between two samples, the straight
    // line and the shorter rotation between them; before the first and after the last, those samples.
    static Pose PoseAt(const dorvek::ghost::Record& record, double seconds);

    // Builds the record's car under `parent` (the scene root when null) as a ghost at its first pose;
    // nullptr (logged) when the factory cannot build it or the record is empty.
    static GhostCar* Create(const dorvek::ghost::Record& record, engine::Node* parent);
    // Switches off everything of `car` that collides or drives and draws it see-through.
    static void MakeGhost(engine::Node& car);

    // From `seconds` into the record (its start, again when it was playing).
    void Play(double seconds = 0.0) {
        playing_ = true;
        seconds_ = seconds;
        Place();
    }
    bool Playing() const { return playing_; }
    double Seconds() const { return seconds_; }
    const dorvek::ghost::Record& Record() const { return record_; }

    void OnUpdate() override;

  private:
    void Place();

    dorvek::ghost::Record record_;
    bool playing_ = false;
    double seconds_ = 0.0;
};

}  // namespace game
