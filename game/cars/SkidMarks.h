#pragma once
// The dark tyre marks every car leaves where it slides: flat strips on the road that stay for a while
// and then fade. One SkidMarks node serves every car under the same parent (the playground's cars),
// so the marks outlive the car that made them and vanish with the playground. A fixed pool of marks
// and points is made once; the oldest mark is taken again when all are in use, so a steady frame
// allocates nothing however much the cars slide.

#include <array>
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class LineRenderer;
}

namespace game {

class SkidMarks : public engine::Component {
  public:
    static constexpr int kMarks = 48;         // strips alive at once, over all cars
    static constexpr int kPoints = 40;        // points a strip holds before the next one takes over
    static constexpr float kSpacing = 0.35f;  // metres between points
    static constexpr float kHoldSeconds = 25.0f;
    static constexpr float kFadeSeconds = 8.0f;
    static constexpr float kWidth = 0.24f;

    // The marks node under `parent`, made on first use.
    static SkidMarks& Under(engine::Node& parent);

    // A wheel with id `track` (unique per wheel, e.g. from the wheel's address) slides at `point` on a
    // surface with normal `normal`, as hard as `strength` (0-1). Call every frame while it slides;
    // the strip ends at the first frame it is not called for that track.
    void Slide(std::uintptr_t track, glm::vec3 point, glm::vec3 normal, float strength);

    // Counts for tests: strips drawn now, and points in strip i.
    int VisibleMarks() const;
    int PointsIn(int mark) const;
    float AlphaOf(int mark) const;

    void OnCreate() override;
    void OnLateUpdate() override;

  private:
    struct Mark {
        engine::Handle<engine::LineRenderer> line;
        std::uintptr_t track = 0;
        bool open = false;     // still being drawn
        bool touched = false;  // drawn this frame
        float age = 0.0f;      // seconds since it was closed
        float strength = 0.0f;
        std::uint32_t started = 0;
    };
    int OpenMarkFor(std::uintptr_t track);
    int TakeMark();
    void Paint(Mark& m);
    std::array<Mark, kMarks> marks_;
    std::uint32_t serial_ = 0;
};

}  // namespace game
